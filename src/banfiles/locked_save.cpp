/*
 * Replaces a ban file with an edited table only while the file still matches what the caller last
 * read or saved. A LockedSave holds either an opened file or the path of one to create. Save
 * compares the file with the expectation, asks the caller about a difference, then writes through
 * SaveIfUnchanged, which compares once more just before the replace. The expectation is a ReadInfo
 * that the caller keeps between calls; ReadAppended and TakeAsItIs move it on to the bytes now in
 * the file.
 */
#include "locked_save.h"

#include <limits>

#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "ban_log_file.h"

namespace qev {
namespace {

// Rounds of deciding before the save gives up on a file that keeps changing.
constexpr int kMostRounds = 50;

// Where the whole lines (a log) or records (a list) of bytes end; what
// follows is still being written.
std::size_t WholeEnd(BanFileKind kind, std::string_view bytes) {
    if (kind == BanFileKind::List) return bytes.size() - bytes.size() % layout::kRecordSize;
    const std::size_t lf = bytes.rfind('\n');
    // The line feed belongs to the whole part: "a\nbc" has it at 1 and gives 2, so "bc" is left
    // over.
    return lf == std::string_view::npos ? 0 : lf + 1;
}

BanRows ParseRows(BanFileKind kind, std::string_view bytes) {
    if (kind == BanFileKind::List) return ParseBanList(bytes);
    BanLogParser parser;
    parser.Feed(bytes);
    return parser.Finish();
}

BanFileError KeptChanging(const std::string& shown) {
    return BanFileError::Failed(BanFileError::Kind::CannotWrite, shown, Because(Reason::KeptChanging));
}

}  // namespace

// A file that exists but is empty has 0 bytes too, so the inode and device must be zero as well.
bool ExpectsNoFile(const ReadInfo& expected) {
    return expected.identity.inode == 0 && expected.identity.device == 0 && expected.bytes == 0;
}

std::optional<BanFileError> LockedSave::Open(const std::filesystem::path& path, int waitSeconds,
                                             std::unique_ptr<LockedSave>& save) {
    std::shared_ptr<OpenedFile> file;
    const OpenOptions options{.regularOnly = false, .lock = true, .waitSeconds = waitSeconds};
    if (auto error = OpenedFile::Open(path, options, file)) {
        // Only a path that names nothing at all is saved by creating it.
        std::error_code ignored;
        // is_symlink looks at the name itself, so a link whose target is gone keeps the error and
        // is not taken for a free path.
        if (IdentifyFile(path) || std::filesystem::is_symlink(path, ignored)) return error;
        save.reset(new LockedSave());
        save->missing_ = path;
        return std::nullopt;
    }
    save = std::make_unique<LockedSave>(std::move(file));
    return std::nullopt;
}

FileChange LockedSave::ChangeSince(const ReadInfo& expected) const {
    // Without an open file, None needs both an expectation of no file and a path where nothing has
    // turned up since.
    if (!file_) return ExpectsNoFile(expected) && !IdentifyFile(missing_) ? FileChange::None : FileChange::Other;
    if (ExpectsNoFile(expected)) return FileChange::Other;
    return file_->ChangeSince(expected);
}

std::optional<BanFileError> LockedSave::SaveIfUnchanged(const BanTable& table, const std::string& shown,
                                                        const ReadInfo& expected, FileChange& change,
                                                        std::string_view trailing, const SaveHooks& hooks) {
    change = FileChange::None;
    if (auto refused = CheckBanTable(table)) {
        refused->path = shown;
        return refused;
    }
    SaveHooks checked = hooks;
    checked.beforeReplace = [&]() -> std::optional<BanFileError> {
        if (hooks.beforeReplace)
            if (auto error = hooks.beforeReplace()) return error;
        // Compared after the caller's own hook, so that a change made while that hook ran is seen
        // too.
        change = ChangeSince(expected);
        if (change == FileChange::None) return std::nullopt;
        BanFileError cancelled;
        cancelled.kind = BanFileError::Kind::CannotWrite;
        cancelled.path = shown;
        return cancelled;
    };
    checked.keptUpTo = [&] { return expected.bytes; };
    const ByteWriter write = [&](ByteSink& sink) -> std::optional<BanFileError> {
        if (auto error = WriteCheckedBanTable(table, sink)) return error;
        if (!trailing.empty() && !sink.Write(trailing)) return BanFileError::WriteFailed();
        return std::nullopt;
    };
    auto error = file_ ? SaveFile(file_->Where(), shown, write, checked) : SaveFile(missing_, write, checked);
    // A change means that the hook above called the replace off. Its error only served to stop
    // SaveFile, so it is dropped and the caller learns the outcome from change.
    if (change != FileChange::None) return std::nullopt;
    return error;
}

bool LockedSave::ReadAppended(BanFileKind kind, ReadInfo& read, std::string& pending, BanRows& rows, bool giveUp,
                              std::optional<BanFileError>& error) const {
    error.reset();
    if (!file_) return false;
    // Works on a copy: pending and read stay as they were on every false return, so the next call
    // reads the same tail again.
    std::string bytes = pending;
    ReadInfo tail;
    error = file_->Read(
        read.bytes, [&](std::string_view block) { bytes.append(block); }, &tail, true, &read.hashState);
    if (error) return false;
    const std::size_t whole = WholeEnd(kind, bytes);
    if (whole < bytes.size() && !giveUp) return false;
    rows = ParseRows(kind, std::string_view(bytes).substr(0, whole));
    pending = bytes.substr(whole);
    // Counts the unfinished bytes too, since pending now holds them. With 100 bytes read, nothing
    // pending and 30 appended whose last line ends at 20, rows cover 20, pending keeps 10 and
    // read.bytes becomes 130.
    read.bytes += tail.bytes;
    read.hash = tail.hash;
    read.hashState = tail.hashState;
    read.identity = tail.identity;
    return true;
}

std::optional<BanFileError> LockedSave::TakeAsItIs(ReadInfo& expected) const {
    expected = ReadInfo{};
    if (!file_) return std::nullopt;
    // The blocks are dropped: the read is made for the size, hash and identity it leaves in
    // expected.
    return file_->Read(0, [](std::string_view) {}, &expected, true);
}

std::optional<BanFileError> LockedSave::Save(const BanTable& table, const std::string& shown, ReadInfo& expected,
                                             const std::function<OnChange(FileChange)>& decide, bool& saved,
                                             const std::function<void(const std::string&)>& notice) {
    saved = false;
    for (int round = 0; round < kMostRounds; ++round) {
        if (const FileChange change = ChangeSince(expected); change != FileChange::None) {
            switch (decide(change)) {
                case OnChange::Stop: return std::nullopt;
                // Goes back to the comparison, so decide must have brought expected up to date, or
                // it is asked again until the rounds run out.
                case OnChange::SaveAgain: continue;
                case OnChange::Overwrite:
                    if (auto error = TakeAsItIs(expected)) return error;
                    break;
            }
        }
        FileChange change = FileChange::None;
        SaveHooks hooks;
        hooks.notice = notice;
        if (auto error = SaveIfUnchanged(table, shown, expected, change, {}, hooks)) return error;
        if (change != FileChange::None) continue;  // changed while writing: decide again
        // The table is written a second time, into a hash, to learn the size and hash of the saved
        // bytes without reading the file back. This holds because Save passes no trailing bytes.
        HashingSink written;
        if (auto error = WriteCheckedBanTable(table, written)) return error;
        expected = ReadInfo{};
        if (const auto now = IdentifyFile(file_ ? PathFromUtf8(file_->Where().PathText()) : missing_))
            expected.identity = *now;
        // No time: the next check compares the bytes, not the clock.
        expected.identity.modifiedNs = std::numeric_limits<std::int64_t>::min();
        expected.bytes = written.size;
        expected.hash = written.hash.Value();
        expected.hashState = written.hash;
        saved = true;
        return std::nullopt;
    }
    return KeptChanging(shown);
}

}  // namespace qev
