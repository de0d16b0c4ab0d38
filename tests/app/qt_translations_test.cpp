// The translator that main installs before any window: Qt's own texts in
// Polish, and a program that still works without the translation file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTranslator>

#include <fstream>
#include <string>
#include <vector>

#include "app/qt_translations.h"
#include "app/tavik_app.h"
#include "fifo_watch.h"
#include "temp_dir.h"
#include "ui/tforma.h"
#include "wait_until.h"

namespace tavik {
namespace {

// The search goes through all descendants, not just direct children, and the texts keep their
// mnemonic mark, so a caller must look for "&Zachowaj" and not "Zachowaj".
QStringList ButtonTexts(const QWidget& w) {
  QStringList texts;
  for (const QPushButton* b : w.findChildren<QPushButton*>()) texts << b->text();
  return texts;
}

QStringList LabelTexts(const QWidget& w) {
  QStringList texts;
  for (const QLabel* l : w.findChildren<QLabel*>()) texts << l->text();
  return texts;
}

// The error text of a connection to a port on 127.0.0.1 where nothing listens.
QString RefusedConnectionText() {
  // Listening on port 0 lets the system pick a free port; closing the probe frees it again, so the
  // connection below is refused rather than accepted.
  QTcpServer probe;
  // The fallback strings here and below match no expected translation, so a failed set-up shows up
  // in the caller's comparison by name.
  if (!probe.listen(QHostAddress::LocalHost, 0)) return QStringLiteral("no port");
  const quint16 port = probe.serverPort();
  probe.close();
  QTcpSocket socket;
  bool failed = false;
  // Connected before connectToHost, so that an error reported early is not missed.
  QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { failed = true; });
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  if (!test::WaitUntil([&] { return failed; })) return QStringLiteral("no error");
  return socket.errorString();
}

TEST(QtTranslations, TheStartUpTranslatorMakesQtsOwnTextsPolish) {
  QTranslator* translator = InstallQtTranslations(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr) << "qtbase_pl.qm not found in "
                                 << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  // The application owns the translator, which is what lets the next test look for leftovers among
  // the application's children.
  EXPECT_EQ(translator->parent(), QCoreApplication::instance());

  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
  // The standard buttons of a box.
  const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
  // The box takes its button texts as it is built, so it has to be made after the translator is
  // installed.
  EXPECT_EQ(ButtonTexts(buttons), QStringList{QStringLiteral("Anuluj")});
  // Qt's own save dialog, as the SGF export opens it where no native one is.
  QFileDialog save(nullptr, QStringLiteral("Eksportuj do SGF"), QString(), QStringLiteral("Zapis gry SGF (*.sgf)"));
  // Qt's own dialog is made of child widgets that the two helpers can read; a native one would
  // give them nothing.
  save.setOption(QFileDialog::DontUseNativeDialog);
  save.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_TRUE(ButtonTexts(save).contains(QStringLiteral("&Zachowaj"))) << ButtonTexts(save).join('|').toStdString();
  EXPECT_TRUE(LabelTexts(save).contains(QStringLiteral("Nazwa &pliku:"))) << LabelTexts(save).join('|').toStdString();
  // A socket's error.
  EXPECT_EQ(RefusedConnectionText(), QStringLiteral("Połączenie odrzucone"));

  // The application object is shared by every test in the process: a translator left installed
  // would make the next test read "Anuluj" where it expects "Cancel".
  QCoreApplication::removeTranslator(translator);
  delete translator;
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST(QtTranslations, WithoutTheTranslationFileTheProgramStillWorks) {
  test::TempDir empty, broken, fifo, linked, folder;
  ASSERT_TRUE(empty.Ok() && broken.Ok() && fifo.Ok() && linked.Ok() && folder.Ok());
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it.
  std::ofstream(broken.File("qtbase_pl.qm")) << "not a translation";
  // Qt's own fallback names beside it: only qtbase_pl.qm is ever read.
  std::ofstream(fifo.File("qtbase.qm")) << "not a translation";
  const test::FifoWatch watched(fifo.File("qtbase_pl.qm"));
  const test::FifoWatch watchedThroughLink(linked.File("elsewhere"));
  ASSERT_TRUE(watched.Made() && watchedThroughLink.Made());
  // A relative link target is resolved from the link's own folder, so this leads to the second
  // watched FIFO.
  ASSERT_EQ(::symlink("elsewhere", linked.File("qtbase_pl.qm").c_str()), 0);
  ASSERT_EQ(::mkdir(folder.File("qtbase_pl.qm").c_str(), 0700), 0);
  struct Case {
    const char* what;
    QString directory;
  };
  const std::vector<Case> cases = {
      {"no such directory", QStringLiteral("/nonexistent/tavik-translations")},
      {"a directory without the file", QString::fromStdString(empty.Path())},
      {"a file that is no translation", QString::fromStdString(broken.Path())},
      {"a FIFO", QString::fromStdString(fifo.Path())},
      {"a link to a FIFO", QString::fromStdString(linked.Path())},
      {"a folder", QString::fromStdString(folder.Path())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InstallQtTranslations(*QCoreApplication::instance(), c.directory), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // A failed install must also leave no translator object behind under the application.
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QTranslator*>().isEmpty());

    // A fresh folder for each case, so no program run sees what the one before it stored.
    test::TempDir archive;
    ASSERT_TRUE(archive.Ok());
    TavikApp app(AppSettings{0, 997, archive.Path()});
    app.Window().show();
    EXPECT_EQ(app.Window().StatusPanel[0]->text(), QStringLiteral("serwer odrzuca"));
    app.Window().Oczenapo->trigger();
    EXPECT_EQ(app.Window().StatusPanel[0]->text(), QStringLiteral("serwer nasłuchuje"));
    // The label alone could change without a socket; a port other than 0 shows that the server
    // really listens.
    EXPECT_NE(app.ListeningPort(), 0);
  }
  // Checked apart from the results above, since a null return alone would not tell whether the
  // FIFO had been opened first; opening one to read can block until a writer comes.
  EXPECT_FALSE(watched.Opened()) << "the FIFO was opened";
  EXPECT_FALSE(watchedThroughLink.Opened()) << "the FIFO behind the link was opened";
}

}  // namespace
}  // namespace tavik
