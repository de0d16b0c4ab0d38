#pragma once
// Qt's own texts in Polish: the standard buttons, the file dialogs, the
// socket errors and the like, from Qt's translation of qtbase.

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace tavik {

// Loads qtbase_pl.qm from directory into a translator owned by app and
// installs it there. Null, with nothing installed, when the file is missing,
// unreadable or not a regular file (a FIFO there is never opened): Qt's texts
// then stay English and the program goes on.
QTranslator* InstallQtTranslations(QCoreApplication& app,
                                   const QString& directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

}  // namespace tavik
