#include "newfile.h"

#include <QUuid>

#include <string>

#include <windows.h>

namespace vcrypt {

namespace {

HANDLE handleOf(const NewFile &file)
{
    return reinterpret_cast<HANDLE>(file.handle);
}

bool failWith(DWORD code, QString &error)
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    error = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("Error %1").arg(code);
    LocalFree(text);
    return false;
}

std::wstring nativePath(const QString &path)
{
    return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
}

} // namespace

bool createNewFile(const QString &folder, NewFile &file, QString &error)
{
    // Windows has no unnamed files: a hidden temporary one beside the target.
    const QString path = folder + QStringLiteral("/.cinevault-") + QUuid::createUuid().toString(QUuid::Id128);
    const HANDLE created = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return failWith(GetLastError(), error);
    file.handle = reinterpret_cast<qintptr>(created);
    file.temporaryPath = path;
    return true;
}

qint64 writeNewFile(NewFile &file, const char *data, qint64 size, QString &error)
{
    qint64 done = 0;
    while (done < size) {
        const DWORD piece = DWORD(qMin<qint64>(size - done, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handleOf(file), data + done, piece, &written, nullptr) || written == 0) {
            failWith(GetLastError(), error);
            break;
        }
        done += written;
    }
    return done;
}

bool syncNewFile(NewFile &file, QString &error)
{
    return FlushFileBuffers(handleOf(file)) || failWith(GetLastError(), error);
}

Naming nameNewFile(NewFile &file, const QString &path, QString &error)
{
    // The handle must be closed before the move; the data is already flushed.
    if (file.handle != -1) {
        CloseHandle(handleOf(file));
        file.handle = -1;
    }
    const std::wstring from = nativePath(file.temporaryPath);
    const std::wstring to = nativePath(path);
    SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        file.temporaryPath.clear();
        return Naming::Named;
    }
    const DWORD code = GetLastError();
    SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_HIDDEN);
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return Naming::Taken;
    failWith(code, error);
    return Naming::Failed;
}

void discardNewFile(NewFile &file)
{
    if (file.handle != -1)
        CloseHandle(handleOf(file));
    file.handle = -1;
    if (!file.temporaryPath.isEmpty())
        DeleteFileW(nativePath(file.temporaryPath).c_str());
    file.temporaryPath.clear();
}

} // namespace vcrypt
