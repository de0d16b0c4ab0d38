// Closing a notice from outside, as the program does with the opponent's pass
// notice when the link ends under it: only notices with that caption close,
// each as its OK button would close it, also beneath another box.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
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
      QTimer::singleShot(0, [&] { notices.ShowError(Cp1250("Błąd zapisu")); });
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

}  // namespace
}  // namespace tavik
