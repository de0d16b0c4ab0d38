#pragma once
// Stands in for the person at the keyboard whenever one of the program's
// modal windows is open: every few milliseconds it looks at the topmost modal
// window of the process and answers it. The host prompt gets the host it was
// told to type and "Połącz"; a message box gets "OK", a question "Tak" (or
// "Nie" when the test says so); the game summary is
// closed with its close box. Each window it answered is written down with the
// main window that owned it, so a test can ask what each side was shown.
//
// The modal windows that wait run their own event loops, which keep the
// driver's timer going: a test can trigger a command that opens such a box
// and simply carry on when the command returns. A box modal to its main
// window only returns at once; it is answered the same way once the test
// turns the event loop.

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "ui/tfpodaj.h"
#include "ui/tfpods.h"

namespace tavik::e2e {

enum class ModalKind { HostPrompt, MessageBox, Question, Summary, Other };

struct AnsweredWindow {
  const QWidget* owner;  // the main window it belonged to
  ModalKind kind;
  QString caption;
  // A box's text, the summary's result line, or what was typed into the
  // host prompt.
  QString text;
};

class ModalDriver {
 public:
  explicit ModalDriver(int intervalMs = 10) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(intervalMs);
  }

  // What goes into the next host prompts.
  void SetHost(const QString& host) { host_ = host; }
  // The answer to the next questions: "Tak" for true.
  void SetAnswer(bool yes) { yes_ = yes; }

  // Leaves the windows of one kind that owner owns open until until() holds
  // (or, so that a test never hangs, until timeoutMs have passed), as a
  // person who is slow to read them would; the event loop runs on inside
  // them meanwhile.
  void Hold(const QWidget* owner, ModalKind kind, std::function<bool()> until, int timeoutMs = 10000) {
    holds_.push_back({owner, kind, std::move(until), QDeadlineTimer(timeoutMs)});
  }

  // Runs right after each window has been answered, with what was answered:
  // a test can see there what the answer did before anything else runs.
  std::function<void(const AnsweredWindow&)> onAnswered;

  const std::vector<AnsweredWindow>& Answered() const { return answered_; }
  // The windows of one kind that the given main window owned, oldest first.
  std::vector<AnsweredWindow> AnsweredFor(const QWidget* owner, ModalKind kind) const {
    std::vector<AnsweredWindow> found;
    for (const AnsweredWindow& a : answered_)
      if (a.owner == owner && a.kind == kind) found.push_back(a);
    return found;
  }
  void Forget() {
    answered_.clear();
    holds_.clear();
  }

 private:
  struct HoldRule {
    const QWidget* owner;
    ModalKind kind;
    std::function<bool()> until;
    QDeadlineTimer deadline;
  };

  static ModalKind KindOf(QWidget* modal) {
    if (qobject_cast<TFPodaj*>(modal)) return ModalKind::HostPrompt;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      return box->button(QMessageBox::Yes) != nullptr ? ModalKind::Question : ModalKind::MessageBox;
    if (qobject_cast<TFPods*>(modal)) return ModalKind::Summary;
    return ModalKind::Other;
  }

  // Whether a hold keeps this window open for now; a hold whose condition has
  // come true is dropped.
  bool Held(const QWidget* owner, ModalKind kind) {
    for (auto it = holds_.begin(); it != holds_.end(); ++it) {
      if (it->owner != owner || it->kind != kind) continue;
      if (!it->until() && !it->deadline.hasExpired()) return true;
      holds_.erase(it);
      return false;
    }
    return false;
  }

  void Answer() {
    const std::size_t before = answered_.size();
    AnswerTopmost();
    if (onAnswered && answered_.size() > before) onAnswered(answered_.back());
  }

  void AnswerTopmost() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    const QWidget* owner = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
    if (Held(owner, KindOf(modal))) return;
    if (auto* prompt = qobject_cast<TFPodaj*>(modal)) {
      answered_.push_back({owner, ModalKind::HostPrompt, prompt->windowTitle(), host_});
      prompt->Edit1->setText(host_);
      prompt->BitBtn1->click();
      return;
    }
    // A box left open runs what follows it when it closes, which may open
    // a box that waits: it is pressed from the event loop, not from inside
    // this timer's call, so that the timer answers that one too.
    if (modal == pressing_) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->button(QMessageBox::Yes)) {
      answered_.push_back({owner, ModalKind::Question, box->windowTitle(), box->text()});
      Press(box, [box, yes = yes_] { box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click(); });
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      answered_.push_back({owner, ModalKind::MessageBox, box->windowTitle(), box->text()});
      Press(box, [box] {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else box->done(QMessageBox::Ok);
      });
      return;
    }
    if (auto* summary = qobject_cast<TFPods*>(modal)) {
      answered_.push_back({owner, ModalKind::Summary, summary->windowTitle(), summary->laWynik->text()});
      summary->close();
      return;
    }
    answered_.push_back({owner, ModalKind::Other, modal->windowTitle(), QString()});
    modal->close();
  }

  // Presses a box's button once the event loop turns; nothing when the box
  // has gone by then.
  void Press(QMessageBox* box, std::function<void()> press) {
    pressing_ = box;
    QMetaObject::invokeMethod(
        box,
        [this, press = std::move(press)] {
          pressing_ = nullptr;
          press();
        },
        Qt::QueuedConnection);
  }

  QPointer<QWidget> pressing_;
  QTimer timer_;
  QString host_ = QStringLiteral("127.0.0.1");
  bool yes_ = true;
  std::vector<HoldRule> holds_;
  std::vector<AnsweredWindow> answered_;
};

}  // namespace tavik::e2e
