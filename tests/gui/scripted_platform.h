// A platform layer whose answers the test gives in advance and which
// remembers everything it was asked to show.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/platform.h"

namespace qev::test {

struct Shown {
    enum class Kind { Question, Message, Exception };
    Kind kind;
    QString text;
    QString caption;  // questions only
    QuestionButtons buttons = QuestionButtons::OkCancel;
};

class ScriptedPlatform : public Platform {
public:
    std::deque<Answer> answers;                // for MessageBox, in order
    std::deque<std::optional<QString>> files;  // for OpenFileName, in order
    QPoint cursor{100, 100};
    std::vector<Shown> shown;
    int fileDialogs = 0;
    QString lastFilter;  // the file dialog's filter, as last asked
    QString lastFolder;  // the folder the file dialog was to start in, as last asked

    Answer MessageBox(QWidget*, const QString& text, const QString& caption, QuestionButtons buttons) override {
        shown.push_back({Shown::Kind::Question, text, caption, buttons});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Answer::Cancel;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(QWidget*, const QString& text) override { shown.push_back({Shown::Kind::Message, text, {}}); }
    void ShowException(QWidget*, const QString& message) override {
        shown.push_back({Shown::Kind::Exception, message, {}});
    }
    std::optional<QString> OpenFileName(QWidget*, const QString& filter) override {
        ++fileDialogs;
        lastFilter = filter;
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        const bool chosen = files.front().has_value();
        const QString file = chosen ? *files.front() : QString();
        files.pop_front();
        return chosen ? std::optional<QString>(file) : std::nullopt;
    }
    std::optional<QString> OpenFileNameIn(QWidget* owner, const QString& filter, const QString& folder) override {
        lastFolder = folder;
        return OpenFileName(owner, filter);
    }
    QPoint CursorPos() override { return cursor; }

    // Texts shown of one kind, in order.
    std::vector<QString> Texts(Shown::Kind kind) const {
        std::vector<QString> texts;
        for (const Shown& s : shown)
            if (s.kind == kind) texts.push_back(s.text);
        return texts;
    }
};

}  // namespace qev::test
