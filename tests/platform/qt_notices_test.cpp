// Closing a notice from outside, as the program does with the opponent's pass
// notice when the link ends under it: only notices with that caption close,
// each as its OK button would close it, also beneath another box.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt_notices.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

// Runs act once for every modal window that comes up, from a timer that goes
// on inside their loops; whatever act leaves open is closed a while later, so
// that a box that should have closed by itself does not hang the test.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QMessageBox*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(5);
  }
  int leftOpen = 0;  // boxes the watcher had to close

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    if (box != seen_) {
      seen_ = box;
      ticks_ = 0;
      act_(box);
      return;
    }
    if (++ticks_ < 40) return;
    ++leftOpen;
    box->button(QMessageBox::Ok)->click();
  }

  std::function<void(QMessageBox*)> act_;
  QTimer timer_;
  QMessageBox* seen_ = nullptr;
  int ticks_ = 0;
};

TEST(QtNoticesClose, OnlyNoticesWithTheCaptionCloseAsTheirOkWould) {
  struct Row {
    const char* name;
    std::function<void(QtNotices&)> show;
    const char* closeCaption;
    bool closes;
  };
  const std::vector<Row> rows = {
      {"the opponent's pass notice",
       [](QtNotices& n) { n.ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona")); },
       "Przeciwnik pasuje", true},
      {"another notice", [](QtNotices& n) { n.ShowNotice(Cp1250("Ko!"), Cp1250("Ruch niedozwolony: ko!")); },
       "Przeciwnik pasuje", false},
      {"an error box of that caption", [](QtNotices& n) { n.ShowError(Cp1250("Błąd")); }, "Error", false},
      {"an information box of that caption", [](QtNotices& n) { n.ShowInformation(Cp1250("Informacja")); },
       "Information", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget owner;
    QtNotices notices(&owner);
    int result = -1;
    ModalWatcher watcher([&](QMessageBox* box) {
      QObject::connect(box, &QDialog::finished, [&result](int r) { result = r; });
      notices.CloseNotice(Cp1250(row.closeCaption));
    });
    row.show(notices);
    EXPECT_EQ(watcher.leftOpen, row.closes ? 0 : 1);
    EXPECT_EQ(result, QMessageBox::Ok);
    EXPECT_EQ(notices.OpenBox(), nullptr);
  }
}

// The pass notice lies under an error box when the link ends: it is closed
// beneath it, the error box stays for its reader, and both calls return.
TEST(QtNoticesClose, ANoticeBeneathAnotherBoxClosesAndTheBoxAboveStays) {
  QWidget owner;
  QtNotices notices(&owner);
  QMessageBox* pass = nullptr;
  bool passHiddenUnderError = false;
  bool errorStillOpen = false;
  ModalWatcher watcher([&](QMessageBox* box) {
    if (pass == nullptr) {
      pass = box;
      // From the pass notice's own loop, as a network event would open it.
      QTimer::singleShot(0, &owner, [&] { notices.ShowError(Cp1250("Błąd zapisu")); });
      return;
    }
    notices.CloseNotice(Cp1250("Przeciwnik pasuje"));
    passHiddenUnderError = !pass->isVisible();
    errorStillOpen = box->isVisible() && notices.OpenBox() == box;
  });
  notices.ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"));
  EXPECT_TRUE(passHiddenUnderError);
  EXPECT_TRUE(errorStillOpen);
  EXPECT_EQ(watcher.leftOpen, 1) << "only the error box waits for its reader";
  EXPECT_EQ(notices.OpenBox(), nullptr);
}

// Runs act on the first modal box that comes up, from a timer that goes on
// inside its loop; a box still open a while later is closed with done(), so
// that a test whose answer did not close it fails instead of hanging.
class FirstBox {
 public:
  explicit FirstBox(std::function<void(QMessageBox*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(5);
  }
  bool acted = false;
  bool leftOpen = false;

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    if (!acted) {
      acted = true;
      act_(box);
      return;
    }
    if (++ticks_ < 200) return;
    leftOpen = true;
    box->done(QDialog::Rejected);
  }

  std::function<void(QMessageBox*)> act_;
  QTimer timer_;
  int ticks_ = 0;
};

// The question: "Tak" and "Nie" only, "Nie" the default and the escape
// button, so that every way out but "Tak" keeps what was asked about. A
// question about the link is the same box.
TEST(QtNoticesAsk, OnlyTakAnswersYes) {
  struct Row {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool yes;
  };
  auto buttonNamed = [](QMessageBox* box, const char* text) -> QAbstractButton* {
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
  };
  const std::vector<Row> rows = {
      {"Tak", [&](QMessageBox* box) { buttonNamed(box, "Tak")->click(); }, true},
      {"Nie", [&](QMessageBox* box) { buttonNamed(box, "Nie")->click(); }, false},
      {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
      {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {"the close box", [](QMessageBox* box) { box->close(); }, false},
      {"Tab to Tak, then Space",
       [](QMessageBox* box) {
         // The keys go to the box's own focus: the application's may still be
         // nowhere while a busy display activates the box.
         const auto focused = [box]() -> QWidget* { return box->focusWidget() ? box->focusWidget() : box; };
         QTest::keyClick(focused(), Qt::Key_Tab);
         QTest::keyClick(focused(), Qt::Key_Space);
       },
       true},
  };
  for (const Row& row : rows) {
    for (const bool onLink : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (onLink ? ", about the link" : ""));
      QWidget owner;
      QtNotices notices(&owner);
      QString caption, text;
      QStringList buttons;
      bool noIsDefault = false, noIsEscape = false, ownedByOwner = false, isQuestion = false, open = false;
      FirstBox first([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        buttons.sort();
        noIsDefault = box->defaultButton() != nullptr && box->defaultButton()->text() == QStringLiteral("Nie");
        noIsEscape = box->escapeButton() != nullptr && box->escapeButton()->text() == QStringLiteral("Nie");
        ownedByOwner = box->parentWidget() == &owner;
        isQuestion = box->icon() == QMessageBox::Question;
        open = notices.OpenBox() == box;
        if (buttonNamed(box, "Tak") == nullptr || buttonNamed(box, "Nie") == nullptr) {
          box->done(QDialog::Rejected);
          return;
        }
        row.answer(box);
      });
      const std::string askedCaption = Cp1250("Rozłącz");
      const std::string askedText = Cp1250("Rozłączyć się i zakończyć grę?");
      const bool yes = onLink ? notices.AskOnLink(askedCaption, askedText) : notices.Ask(askedCaption, askedText);
      EXPECT_TRUE(first.acted);
      EXPECT_FALSE(first.leftOpen) << "the answer did not close the box";
      EXPECT_EQ(yes, row.yes);
      EXPECT_EQ(caption, QString::fromUtf8("Rozłącz"));
      EXPECT_EQ(text, QString::fromUtf8("Rozłączyć się i zakończyć grę?"));
      EXPECT_EQ(buttons, (QStringList{QStringLiteral("Nie"), QStringLiteral("Tak")}));
      EXPECT_TRUE(noIsDefault);
      EXPECT_TRUE(noIsEscape);
      EXPECT_TRUE(ownedByOwner);
      EXPECT_TRUE(isQuestion);
      EXPECT_TRUE(open);
      EXPECT_EQ(notices.OpenBox(), nullptr);
    }
  }
}

// The link ends while boxes are open: only the questions about the link
// close, each as its "Nie" would, however deep it lies; a question about
// something else (closing the program) and the notices stay for their
// reader.
TEST(QtNoticesCloseLinkQuestions, OnlyQuestionsAboutTheLinkCloseAnsweringNie) {
  struct Row {
    const char* name;
    // Shows the box; its answer, for a question.
    std::function<bool(QtNotices&)> show;
    int result;  // the button that closed the box
  };
  const std::vector<Row> rows = {
      {"the take-back question",
       [](QtNotices& n) {
         return n.AskOnLink(Cp1250("Cofnij ruch"),
                            Cp1250("Przeciwnik prosi o cofnięcie swojego ostatniego ruchu. Zgodzić się?"));
       },
       QMessageBox::No},
      {"the resume question",
       [](QtNotices& n) { return n.AskOnLink(Cp1250("Przerwana gra"), Cp1250("Kontynuować przerwaną grę z 04.03.2024?")); },
       QMessageBox::No},
      {"the question before closing the program",
       [](QtNotices& n) { return n.Ask(Cp1250("Zamknij program"), Cp1250("Zamknąć program i zakończyć grę?")); },
       QMessageBox::Yes},
      {"the opponent's pass notice",
       [](QtNotices& n) {
         n.ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"));
         return false;
       },
       QMessageBox::Ok},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget owner;
    QtNotices notices(&owner);
    int result = -1;
    // A reader who would say "Tak" to whatever is left open.
    FirstBox first([&](QMessageBox* box) {
      QObject::connect(box, &QDialog::finished, [&result](int r) { result = r; });
      notices.CloseLinkQuestions();
      if (box->isVisible()) {
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes != nullptr ? yes : box->button(QMessageBox::Ok))->click();
      }
    });
    const bool yes = row.show(notices);
    EXPECT_TRUE(first.acted);
    EXPECT_FALSE(first.leftOpen);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(yes, row.result == QMessageBox::Yes);
    EXPECT_EQ(notices.OpenBox(), nullptr);
  }
}

// The take-back question lies under the question before closing the program
// when the link ends: it closes beneath it with "Nie", the question above
// stays for its reader, and both calls return.
TEST(QtNoticesCloseLinkQuestions, AQuestionBeneathAnotherBoxClosesAndTheBoxAboveStays) {
  QWidget owner;
  QtNotices notices(&owner);
  QMessageBox* takeBack = nullptr;
  bool closedUnder = false;
  bool aboveStillOpen = false;
  bool closeAnswer = false;
  ModalWatcher watcher([&](QMessageBox* box) {
    if (takeBack == nullptr) {
      takeBack = box;
      QTimer::singleShot(0, &owner, [&] {
        closeAnswer = notices.Ask(Cp1250("Zamknij program"), Cp1250("Zamknąć program i zakończyć grę?"));
      });
      return;
    }
    notices.CloseLinkQuestions();
    closedUnder = !takeBack->isVisible();
    aboveStillOpen = box->isVisible() && notices.OpenBox() == box;
    box->button(QMessageBox::Yes)->click();
  });
  const bool taken = notices.AskOnLink(Cp1250("Cofnij ruch"),
                                       Cp1250("Przeciwnik prosi o cofnięcie swojego ostatniego ruchu. Zgodzić się?"));
  EXPECT_FALSE(taken);
  EXPECT_TRUE(closedUnder);
  EXPECT_TRUE(aboveStillOpen);
  EXPECT_TRUE(closeAnswer) << "the question above lost its reader's answer";
  EXPECT_EQ(watcher.leftOpen, 0);
  EXPECT_EQ(notices.OpenBox(), nullptr);
}

// Every box that only tells something closes with Escape and with its close
// box as with its OK button.
TEST(QtNoticesClose, EscapeAndTheCloseBoxCloseEveryKindOfBox) {
  struct Kind {
    const char* name;
    std::function<void(QtNotices&)> show;
  };
  const std::vector<Kind> kinds = {
      {"notice", [](QtNotices& n) { n.ShowNotice(Cp1250("Ko!"), Cp1250("Powtórzenie")); }},
      {"error", [](QtNotices& n) { n.ShowError(Cp1250("Błąd")); }},
      {"information", [](QtNotices& n) { n.ShowInformation(Cp1250("Informacja")); }},
  };
  const std::vector<std::pair<const char*, std::function<void(QMessageBox*)>>> ways = {
      {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
      {"the close box", [](QMessageBox* box) { box->close(); }},
  };
  for (const Kind& kind : kinds) {
    for (const auto& [way, close] : ways) {
      SCOPED_TRACE(std::string(kind.name) + ", " + way);
      QWidget owner;
      QtNotices notices(&owner);
      FirstBox first(close);
      kind.show(notices);
      EXPECT_TRUE(first.acted);
      EXPECT_FALSE(first.leftOpen);
      EXPECT_EQ(notices.OpenBox(), nullptr);
    }
  }
}

}  // namespace
}  // namespace tavik
