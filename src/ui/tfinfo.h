#pragma once
// TFInfo, the about box: the maker's logo (a click opens the maker's web
// page), the program's name and version, the maker's notice, and a note on the
// library the program is built on and the counting rules it uses. Created for
// each opening and destroyed when it closes.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavik {

// The maker, as the about box names it.
inline constexpr const char* kProductLine = "Tavik v1.2";
inline constexpr const char* kMakerNotice = "© Quillmar. Wszelkie prawa zastrzeżone.";  // UTF-8
inline constexpr const char* kMakerAddress = "http://www.quillmar.pl";

class TFInfo : public QDialog {
  Q_OBJECT

 public:
  // Opens a web address in the user's browser; the outcome is of no interest.
  using UrlOpener = std::function<void(const QUrl&)>;

  // opener defaults to the desktop's own handler of web addresses.
  explicit TFInfo(QWidget* owner = nullptr, UrlOpener opener = {});

  // Opens the box modal to owner only, returning at once; closed is told
  // when it has closed. The caller owns the box and frees it after it
  // has closed (never from closed).
  static std::unique_ptr<TFInfo> Open(QWidget* owner, std::function<void()> closed = {});

  QLabel* Image1;
  QFrame* Panel1;
  QTextEdit* Memo1;
  QPlainTextEdit* Memo2;
  QStatusBar* StatusBar1;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Image1Click();

  UrlOpener opener_;
};

}  // namespace tavik
