// Closing a notice from outside, as the program does with the opponent's pass
// notice when the link ends under it: only notices with that caption close,
// each as its OK button would close it, also beneath another box.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "box_waits.h"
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
       [](QtNotices& n) { test::ShowNoticeAndWait(n, Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona")); },
       "Przeciwnik pasuje", true},
      {"another notice", [](QtNotices& n) { test::ShowNoticeAndWait(n, Cp1250("Ko!"), Cp1250("Ruch niedozwolony: ko!")); },
       "Przeciwnik pasuje", false},
      {"an error box of that caption", [](QtNotices& n) { test::ShowErrorAndWait(n, Cp1250("Błąd")); }, "Error", false},
      {"an information box of that caption", [](QtNotices& n) { test::ShowInformationAndWait(n, Cp1250("Informacja")); },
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
      QTimer::singleShot(0, &owner, [&] { notices.ShowError(Cp1250("Błąd zapisu"), {}); });
      return;
    }
    notices.CloseNotice(Cp1250("Przeciwnik pasuje"));
    passHiddenUnderError = !pass->isVisible();
    errorStillOpen = box->isVisible() && notices.OpenBox() == box;
  });
  test::ShowNoticeAndWait(notices, Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"));
  // The error box waits for its reader, who comes a while later.
  EXPECT_TRUE(test::WaitUntil([&] { return notices.OpenBox() == nullptr; }));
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
      const bool yes = onLink ? test::AskOnLinkAndWait(notices, askedCaption, askedText) : test::AskAndWait(notices, askedCaption, askedText);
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
         return test::AskOnLinkAndWait(n, Cp1250("Cofnij ruch"),
                            Cp1250("Przeciwnik prosi o cofnięcie swojego ostatniego ruchu. Zgodzić się?"));
       },
       QMessageBox::No},
      {"the resume question",
       [](QtNotices& n) { return test::AskOnLinkAndWait(n, Cp1250("Przerwana gra"), Cp1250("Kontynuować przerwaną grę z 04.03.2024?")); },
       QMessageBox::No},
      {"the question before closing the program",
       [](QtNotices& n) { return test::AskAndWait(n, Cp1250("Zamknij program"), Cp1250("Zamknąć program i zakończyć grę?")); },
       QMessageBox::Yes},
      {"the opponent's pass notice",
       [](QtNotices& n) {
         test::ShowNoticeAndWait(n, Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"));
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
        notices.Ask(Cp1250("Zamknij program"), Cp1250("Zamknąć program i zakończyć grę?"), [&](bool yes) { closeAnswer = yes; });
      });
      return;
    }
    notices.CloseLinkQuestions();
    closedUnder = !takeBack->isVisible();
    aboveStillOpen = box->isVisible() && notices.OpenBox() == box;
    box->button(QMessageBox::Yes)->click();
  });
  const bool taken = test::AskOnLinkAndWait(notices, Cp1250("Cofnij ruch"),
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
      {"notice", [](QtNotices& n) { test::ShowNoticeAndWait(n, Cp1250("Ko!"), Cp1250("Powtórzenie")); }},
      {"error", [](QtNotices& n) { test::ShowErrorAndWait(n, Cp1250("Błąd")); }},
      {"information", [](QtNotices& n) { test::ShowInformationAndWait(n, Cp1250("Informacja")); }},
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

// The forms with a continuation: each returns at once with its box open,
// modal to the main window only, the same box as the waiting form's; the
// continuation runs once, when the box closes, with the answer it gave.
TEST(QtNoticesLeftOpen, EachFormReturnsWithItsBoxOpenAndContinuesOnItsAnswer) {
  struct Row {
    const char* name;
    // Opens the box; the continuation writes what it was told into answer.
    std::function<void(QtNotices&, int& answer)> open;
    QString caption, text;
    QMessageBox::Icon icon;
    QStringList buttons;  // sorted
    // Closes the box as its reader would; the answer the continuation gets
    // (1 yes, 0 no, 2 a notice's close).
    std::function<void(QMessageBox*)> close;
    int answer;
  };
  const auto notice = [](QtNotices& n, int& a) {
    n.ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"), [&a] { a = 2; });
  };
  const auto question = [](QtNotices& n, int& a) {
    n.Ask(Cp1250("Rozłącz"), Cp1250("Rozłączyć się i zakończyć grę?"), [&a](bool yes) { a = yes ? 1 : 0; });
  };
  const auto linkQuestion = [](QtNotices& n, int& a) {
    n.AskOnLink(Cp1250("Nowa gra"), Cp1250("Zacząć nową grę?"), [&a](bool yes) { a = yes ? 1 : 0; });
  };
  const auto click = [](const char* text) {
    return [text](QMessageBox* box) {
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QString::fromUtf8(text)) b->click();
    };
  };
  const auto key = [](Qt::Key k) { return [k](QMessageBox* box) { QTest::keyClick(box, k); }; };
  const QStringList ok = {QStringLiteral("OK")};
  const QStringList takNie = {QStringLiteral("Nie"), QStringLiteral("Tak")};
  const QString passCaption = QString::fromUtf8("Przeciwnik pasuje");
  const QString passText = QString::fromUtf8("Przeciwnik odmówił położenia piona");
  const QString askCaption = QString::fromUtf8("Rozłącz");
  const QString askText = QString::fromUtf8("Rozłączyć się i zakończyć grę?");
  const QString newCaption = QString::fromUtf8("Nowa gra");
  const QString newText = QString::fromUtf8("Zacząć nową grę?");
  const std::vector<Row> rows = {
      {"a notice, OK", notice, passCaption, passText, QMessageBox::Warning, ok, click("OK"), 2},
      {"a notice, Escape", notice, passCaption, passText, QMessageBox::Warning, ok, key(Qt::Key_Escape), 2},
      {"a notice, the close box", notice, passCaption, passText, QMessageBox::Warning, ok,
       [](QMessageBox* b) { b->close(); }, 2},
      {"an error", [](QtNotices& n, int& a) { n.ShowError(Cp1250("Błąd zapisu"), [&a] { a = 2; }); },
       QStringLiteral("Error"), QString::fromUtf8("Błąd zapisu"), QMessageBox::Critical, ok, click("OK"), 2},
      {"an information",
       [](QtNotices& n, int& a) { n.ShowInformation(Cp1250("Nie można"), [&a] { a = 2; }); },
       QStringLiteral("Information"), QString::fromUtf8("Nie można"), QMessageBox::Information, ok,
       key(Qt::Key_Escape), 2},
      {"a question, Tak", question, askCaption, askText, QMessageBox::Question, takNie, click("Tak"), 1},
      {"a question, Nie", question, askCaption, askText, QMessageBox::Question, takNie, click("Nie"), 0},
      {"a question, Enter", question, askCaption, askText, QMessageBox::Question, takNie, key(Qt::Key_Return), 0},
      {"a question, Escape", question, askCaption, askText, QMessageBox::Question, takNie, key(Qt::Key_Escape), 0},
      {"a question, the close box", question, askCaption, askText, QMessageBox::Question, takNie,
       [](QMessageBox* b) { b->close(); }, 0},
      {"a question about the link, Tak", linkQuestion, newCaption, newText, QMessageBox::Question, takNie,
       click("Tak"), 1},
      {"a question about the link, Escape", linkQuestion, newCaption, newText, QMessageBox::Question, takNie,
       key(Qt::Key_Escape), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget owner;
    QtNotices notices(&owner);
    int answer = -1;
    row.open(notices, answer);
    QMessageBox* box = notices.OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(answer, -1) << "the continuation ran before the box closed";
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(box->windowTitle(), row.caption);
    EXPECT_EQ(box->text(), row.text);
    EXPECT_EQ(box->icon(), row.icon);
    QStringList buttons;
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    buttons.sort();
    EXPECT_EQ(buttons, row.buttons);
    if (row.icon == QMessageBox::Question) {
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Nie"));
      ASSERT_NE(box->escapeButton(), nullptr);
      EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Nie"));
    }
    row.close(box);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(notices.OpenBox(), nullptr);
    // Once only: closing whatever is left changes nothing.
    answer = -1;
    notices.CloseNotice(Cp1250("Przeciwnik pasuje"));
    notices.CloseLinkQuestions();
    EXPECT_EQ(answer, -1);
  }
}

// The link ends with boxes left open: the pass notice closes through
// CloseNotice and the questions about the link through CloseLinkQuestions,
// each running its continuation as OK and "Nie" would; the question about
// closing the program and the other notice stay for their reader. A
// continuation that opens another box meanwhile does not disturb the rest.
TEST(QtNoticesLeftOpen, TheLinksEndClosesItsBoxesRunningTheirContinuations) {
  QWidget owner;
  QtNotices notices(&owner);
  std::vector<std::string> ran;
  notices.ShowNotice(Cp1250("Ko!"), Cp1250("Ruch niedozwolony: ko!"), [&] { ran.push_back("Ko!"); });
  notices.ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"), [&] {
    ran.push_back("pass");
    notices.ShowError(Cp1250("Błąd zapisu"), [&] { ran.push_back("error"); });
  });
  notices.AskOnLink(Cp1250("Cofnij ruch"), Cp1250("Zgodzić się?"), [&](bool yes) {
    ran.push_back(yes ? "take back: Tak" : "take back: Nie");
  });
  notices.Ask(Cp1250("Zamknij program"), Cp1250("Zamknąć program i zakończyć grę?"), [&](bool yes) {
    ran.push_back(yes ? "close: Tak" : "close: Nie");
  });
  notices.AskOnLink(Cp1250("Przerwana gra"), Cp1250("Kontynuować?"), [&](bool yes) {
    ran.push_back(yes ? "resume: Tak" : "resume: Nie");
  });
  EXPECT_TRUE(ran.empty());
  notices.CloseNotice(Cp1250("Przeciwnik pasuje"));
  EXPECT_EQ(ran, (std::vector<std::string>{"pass"}));
  notices.CloseLinkQuestions();
  EXPECT_EQ(ran, (std::vector<std::string>{"pass", "take back: Nie", "resume: Nie"}));
  // Left: "Ko!", the close question, and the error the pass's continuation
  // opened, on top.
  QMessageBox* top = notices.OpenBox();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->windowTitle(), QStringLiteral("Error"));
  top->button(QMessageBox::Ok)->click();
  top = notices.OpenBox();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->windowTitle(), QStringLiteral("Zamknij program"));
  top->button(QMessageBox::Yes)->click();
  top = notices.OpenBox();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->windowTitle(), QStringLiteral("Ko!"));
  top->button(QMessageBox::Ok)->click();
  EXPECT_EQ(notices.OpenBox(), nullptr);
  EXPECT_EQ(ran, (std::vector<std::string>{"pass", "take back: Nie", "resume: Nie", "error", "close: Tak", "Ko!"}));
}

// A box left open goes with the notices that opened it, its continuation
// not run; and one whose main window went first leaves nothing behind.
TEST(QtNoticesLeftOpen, ABoxLeftOpenGoesWithItsOwners) {
  bool ran = false;
  QPointer<QMessageBox> box;
  {
    QWidget owner;
    QtNotices notices(&owner);
    notices.Ask(Cp1250("Nowa gra"), Cp1250("Zacząć nową grę?"), [&](bool) { ran = true; });
    box = notices.OpenBox();
    ASSERT_NE(box, nullptr);
  }
  EXPECT_TRUE(box.isNull());
  EXPECT_FALSE(ran);
  {
    QtNotices notices;
    {
      QWidget owner;
      notices.SetOwner(&owner);
      notices.ShowNotice(Cp1250("Ko!"), Cp1250("Ruch niedozwolony: ko!"), [&] { ran = true; });
      box = notices.OpenBox();
      ASSERT_NE(box, nullptr);
    }
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(notices.OpenBox(), nullptr);
    notices.CloseNotice(Cp1250("Ko!"));
  }
  EXPECT_FALSE(ran);
}

// A waiting box and one left open at the same time: each closes on its own,
// whichever goes first.
TEST(QtNoticesLeftOpen, AWaitingBoxAndOneLeftOpenCloseInEitherOrder) {
  QWidget owner;
  QtNotices notices(&owner);
  bool continued = false;
  notices.ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"),
                     [&] { continued = true; });
  QMessageBox* leftOpen = notices.OpenBox();
  ASSERT_NE(leftOpen, nullptr);
  FirstBox first([&](QMessageBox* box) {
    // The waiting box is the one on top; the one beneath closes first.
    notices.CloseNotice(Cp1250("Przeciwnik pasuje"));
    EXPECT_TRUE(continued);
    EXPECT_EQ(notices.OpenBox(), box);
    box->button(QMessageBox::Ok)->click();
  });
  test::ShowErrorAndWait(notices, Cp1250("Błąd zapisu"));
  EXPECT_TRUE(first.acted);
  EXPECT_FALSE(first.leftOpen);
  EXPECT_EQ(notices.OpenBox(), nullptr);
}

}  // namespace
}  // namespace tavik
