#pragma once

// Every error key of the container code, with the catalogue key of the
// message a failed file operation shows and of the one shown when opening or
// playing a container fails. Unknown keys get the generic module failure.

#include <QString>
#include <QTest>

inline void addErrorTextKeyRows()
{
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<QString>("operationKey");
    QTest::addColumn<QString>("playbackKey");
    QTest::newRow("password") << "error.password" << "encrypted.passwordInvalid" << "encrypted.passwordInvalid";
    QTest::newRow("password character") << "error.passwordCharacter" << "encrypted.passwordCharacter"
                                        << "encrypted.passwordCharacter";
    QTest::newRow("read") << "error.read" << "operation.readError" << "encrypted.readError";
    QTest::newRow("format") << "error.format" << "encrypted.formatError" << "encrypted.formatError";
    QTest::newRow("crypto") << "error.crypto" << "operation.cryptoError" << "encrypted.cryptoError";
    QTest::newRow("name") << "error.name" << "operation.nameTooLong" << "encrypted.cryptoError";
    QTest::newRow("auth") << "error.auth" << "encrypted.authFailed" << "encrypted.authFailed";
    QTest::newRow("write") << "error.write" << "operation.writeError" << "encrypted.cryptoError";
    QTest::newRow("exists") << "error.exists" << "operation.outputExists" << "encrypted.cryptoError";
    QTest::newRow("same path") << "error.samePath" << "operation.outputExists" << "encrypted.cryptoError";
    QTest::newRow("changed") << "error.changed" << "operation.sourceChanged" << "encrypted.cryptoError";
    QTest::newRow("cancelled") << "error.cancelled" << "" << "encrypted.cryptoError";
    QTest::newRow("unknown") << "error.other" << "encrypted.cryptoError" << "encrypted.cryptoError";
}
