// The editor document under test, with a host whose answers each test gives
// in advance and which remembers what it was told, a clock the test sets,
// and a temporary folder for the files.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor_document.h"
#include "test_support.h"

namespace qev::test {

class ScriptedHost : public EditorHost {
public:
    std::deque<Reply> replies;
    std::vector<Question> asked;
    std::vector<Notice> told;
    int busy = 0;
    int busyTimes = 0;
    std::function<void()> onTell;  // runs as each notice is told

    Reply Ask(Question question) override {
        asked.push_back(question);
        if (replies.empty()) {
            ADD_FAILURE() << "unexpected question " << static_cast<int>(question);
            return Reply::Cancel;
        }
        const Reply reply = replies.front();
        replies.pop_front();
        return reply;
    }
    void Tell(const Notice& notice) override {
        told.push_back(notice);
        if (onTell) onTell();
    }
    void SetBusy(bool on) override {
        busy += on ? 1 : -1;
        if (on) ++busyTimes;
    }
};

class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() : document(host, [this] { return now; }) {}

    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        WriteBytes(path, bytes);
        return path;
    }
    void Open(const std::filesystem::path& path) { ASSERT_TRUE(document.Open(path, path.string())); }
    // The boxes of row as the dialog fills them, with the caption replaced.
    EditBoxes BoxesOf(int row, const std::string& caption) const {
        EditBoxes boxes;
        const BanRow& r = document.Table().Item(row);
        boxes[0] = caption;
        for (int j = 0; j < r.SubItemsCount() && j + 1 < kEditBoxes; ++j)
            boxes[static_cast<std::size_t>(j + 1)] = std::string(r.SubItemsGet(j));
        return boxes;
    }
    void EditCaption(int row, const std::string& caption) {
        document.EditorOpened(row);
        ASSERT_EQ(document.EditOk(BoxesOf(row, caption)), EditorDocument::EditResult::Written);
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const BanRow& row : document.Table().Items()) captions.emplace_back(row.Caption());
        return captions;
    }
    std::vector<Notice::Kind> Told() const {
        std::vector<Notice::Kind> kinds;
        for (const Notice& n : host.told) kinds.push_back(n.kind);
        return kinds;
    }

    TempDir dir;
    BanTime now = 1'900'000'000;
    ScriptedHost host;
    EditorDocument document;
};

}  // namespace qev::test
