#pragma once
// Answers for the shell's dialogs, chosen by the test, and a record of what was shown.

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

#include "shell/shell_dialogs.h"

class FakeShellDialogs : public ShellDialogs {
  public:
    std::optional<QString> AskOpenFileName(QWidget*) override {
        ++openAsked;
        return Next(openAnswers);
    }
    std::optional<QString> AskSaveFileName(QWidget*, const QString& proposed) override {
        proposals.push_back(proposed);
        return Next(saveAnswers);
    }
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text); }
    void ShowAbout(QWidget*) override { ++aboutShown; }
    void ShowPrintSetup(QWidget*, QPrinter&) override { ++printSetupShown; }
    std::optional<LogChoice> AskLogFile(QWidget*) override {
        ++logAsked;
        if (logAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<LogChoice> answer = logAnswers.front();
        logAnswers.pop_front();
        return answer;
    }

    // The answers of the next dialogs, oldest first; a dialog without an answer is cancelled.
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<LogChoice>> logAnswers;

    int openAsked = 0;
    QStringList proposals;  // what each save dialog proposed
    QStringList messages;
    int aboutShown = 0;
    int printSetupShown = 0;
    int logAsked = 0;

  private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<QString> answer;
        answer.swap(answers.front());
        answers.pop_front();
        return answer;
    }
};
