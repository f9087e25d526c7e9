// Why a file command failed, as a code and the values it names, so that each
// program says it in its own words: qevban in English, the windows in Russian
// and English. The words live in one table (error_reason_text.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qev {

enum class Reason : std::uint8_t {
    // Words that came from elsewhere.
    System,      // an errno value, in the reader's language
    SystemSaid,  // the system's own words for an error it gave as text (Windows)
    AtPath,      // a path, then why
    // The cells of a row.
    IdHoldsNoNumber,
    RowHasNoBanEnd,
    BanEndNamesNoTime,
    BanLengthIsNoNumber,
    FieldHoldsLineFeed,
    FieldHoldsEndMarker,
    // What a name turned out to be.
    IsFolder,
    AFifo,
    ASocket,
    ADevice,
    NotRegular,
    NotRegularForStandardStreams,
    NotRegularForStandardOutput,
    LargerThanReadLimit,
    SizeLargerThanReadLimit,
    NoStandardInput,
    // Reading, writing and syncing.
    ReadFailed,
    WriteFailed,
    SyncFailed,
    CannotFindEnd,
    CannotSyncFolder,
    // The walk from the first folder to the file.
    CurrentFolder,
    InFolder,
    LinkCannotBeRead,
    ReplacedByLinkWhileOpened,
    ReplacedWhileOpened,
    ReplacedNothingWritten,
    // Whom a folder lets write, and how to make it one account's alone.
    FixFolder,
    AccessListUnreadable,
    AccessListLetsGroupWrite,
    AccessListLetsAccountWrite,
    GroupMayWrite,
    EveryAccountMayWrite,
    SeveralAccountsMayWrite,
    OwnerHasNoPasswdEntry,
    NameOwnerHasNoPasswdEntry,
    AnotherAccountMayChange,
    NoSuchAccount,
    OnlyRootActsAsAnother,
    NoAccountsOnWindows,
    // The lock, and other programs at work on the same file.
    CannotLock,
    LockedBySaver,
    OpenElsewhereNoRead,
    OpenElsewhereNoReplace,
    KeptChanging,
    KeptAppending,
    ChangedWhileWorking,
    ReplacedWhileSaving,
    ReplacedByLinkWhileSaving,
    TemporaryReplaced,
    LateLinesNotCarried,
    // Writing in place, and the backup that makes it safe.
    NewFileOwner,
    NewFileAttributes,
    FolderMayNotBeWritten,
    OtherHardLinks,
    CannotCreateInFolder,
    MayNotWriteInPlace,
    InPlaceWithoutBackup,
    WritingBackFailedToo,
    OldBytesKeptIn,
    NoBackupMadeIn,
    NoBackupMadeInBecause,
    NoStateFolder,
    StateFolderNotSafe,
    StateFolderFailed,
    StateFolderNotOwn,
    CutShortUncheckable,
    CutShortCannotWriteBack,
    CutShortWritingBackFailed,
    // qevban's archive of removed rows.
    Archive,
    ArchiveStep,
    ArchiveWrongKind,
    Count  // not a reason: the number of them
};

struct ErrorReason {
    Reason code = Reason::System;
    std::vector<std::string> args;    // {0}, {1}, ...: paths, names and numbers as shown
    int system = 0;                   // {e}: the errno value of Reason::System and others
    std::vector<ErrorReason> causes;  // {c0}, {c1}: reasons said inside this one
};

inline ErrorReason Because(Reason code, std::vector<std::string> args = {}) {
    return {code, std::move(args), 0, {}};
}

inline ErrorReason BecauseOf(Reason code, std::vector<ErrorReason> causes, std::vector<std::string> args = {}) {
    return {code, std::move(args), 0, std::move(causes)};
}

inline ErrorReason SystemError(int error, Reason code = Reason::System, std::vector<std::string> args = {}) {
    return {code, std::move(args), error, {}};
}

}  // namespace qev
