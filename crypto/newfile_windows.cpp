#include "newfile.h"

#include "seams.h"

#include <string>

#include <windows.h>
#include <sddl.h>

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

bool createNewFile(const QString &folder, Readers readers, NewFile &file, QString &error)
{
    // An owner's file gets an access list of its own that lets the owner in
    // and nobody else, in place of the one it would inherit from the folder.
    PSECURITY_DESCRIPTOR ownerOnly = nullptr;
    if (readers == Readers::OwnerOnly
        && !ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &ownerOnly,
                                                                 nullptr))
        return failWith(GetLastError(), error);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, ownerOnly, FALSE};
    // Windows has no unnamed files: a hidden temporary one beside the target.
    const QString path = temporaryPathIn(folder);
    const HANDLE created = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, ownerOnly ? &attributes : nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    const DWORD code = GetLastError();
    LocalFree(ownerOnly);
    if (created == INVALID_HANDLE_VALUE)
        return failWith(code, error);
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
    if (!FlushFileBuffers(handleOf(file)))
        return failWith(GetLastError(), error);
    recordDurableStep(DurableStep::DataSynced);
    return true;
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
    // With MOVEFILE_WRITE_THROUGH it returns only once the move is on the
    // disk: that stands for the folder sync of other systems, as Windows has
    // no documented way to flush a folder (FlushFileBuffers takes files).
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        file.temporaryPath.clear();
        recordDurableStep(DurableStep::Named);
        recordDurableStep(DurableStep::FolderSynced);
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
