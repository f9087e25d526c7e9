// A platform layer whose answers the test gives in advance and which
// remembers everything it was asked to show.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cell_text.h"
#include "platform.h"

namespace qev::test {

struct Shown {
    enum class Kind { Question, Message, Exception };
    Kind kind;
    std::string text;     // UTF-8
    std::string caption;  // questions only
    QuestionButtons buttons = QuestionButtons::OkCancel;
};

class ScriptedPlatform : public Platform {
public:
    std::deque<Answer> answers;                     // for the questions, in order
    std::deque<std::optional<std::wstring>> files;  // for the file dialog, in order
    POINT cursor{100, 100};
    std::vector<Shown> shown;
    std::wstring lastFolder;   // the folder the file dialog was to start in
    bool dialogFails = false;  // the file dialog throws, as a failing platform call would

    Answer AskQuestion(HWND, const std::wstring& text, const std::wstring& caption, QuestionButtons buttons) override {
        shown.push_back({Shown::Kind::Question, Utf8(text), Utf8(caption), buttons});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << Utf8(text);
            return Answer::Cancel;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(HWND, const std::wstring& text) override { shown.push_back({Shown::Kind::Message, Utf8(text), {}}); }
    void ShowException(HWND, const std::wstring& message) override {
        shown.push_back({Shown::Kind::Exception, Utf8(message), {}});
    }
    std::optional<std::wstring> OpenFileName(HWND, const std::wstring& folder) override {
        lastFolder = folder;
        if (dialogFails) throw std::runtime_error("the dialog broke");
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        auto file = files.front();
        files.pop_front();
        return file;
    }
    POINT CursorPos() override { return cursor; }

    std::vector<std::string> Texts(Shown::Kind kind) const {
        std::vector<std::string> texts;
        for (const Shown& s : shown)
            if (s.kind == kind) texts.push_back(s.text);
        return texts;
    }
};

}  // namespace qev::test
