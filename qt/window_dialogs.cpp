// Qt's file dialogs and message boxes behind the window's Dialogs.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include "qt/window_main.h"

namespace kravelo {

namespace {

// A filter "Name|patterns|Name|patterns" (patterns separated by ';') in Qt's
// form "Name (patterns);;Name (patterns)". "*.*" matches every name, as it
// does in such filters elsewhere.
QStringList QtFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == "*.*") p = "*";
        // A name that shows its patterns already keeps its words only.
        name.remove(QRegularExpression("\\s*\\([^()]*\\)$"));
        out << name + " (" + patterns.join(' ') + ")";
    }
    return out;
}

// A folder dialog that also takes the name of a folder not yet made (the
// report makes it): Qt's own refuses such a name ("Directory not found").
class FolderDialog final : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

  protected:
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (fileMode() == Directory && chosen.size() == 1 && !chosen.first().isEmpty() &&
            !QFileInfo::exists(chosen.first())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

class QtDialogs final : public Dialogs {
  public:
    QtDialogs(QWidget* parent, Folder start) : parent_(parent), start_(std::move(start)) {}

    std::optional<std::string> AskFile(const FileDialogRequest& request) override {
        FolderDialog dialog(parent_, QString::fromStdString(request.title));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.chooseFolder ? QFileDialog::Directory
                           : request.save       ? QFileDialog::AnyFile
                                                : QFileDialog::ExistingFile);
        if (request.chooseFolder) dialog.setOption(QFileDialog::ShowDirsOnly);
        if (!request.filter.empty()) dialog.setNameFilters(QtFilters(request.filter));
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension).mid(1));
        // A relative folder is one in the start folder. A dialog that names
        // none opens where the one before was left; the first in the start
        // folder.
        if (!request.folder.empty())
            dialog.setDirectory(QString::fromStdString(start_.Resolve(request.folder)));
        else if (!shown_ && !start_.path.empty())
            dialog.setDirectory(QFile::decodeName(start_.path.c_str()));
        shown_ = true;
        if (!request.initialName.empty())
            dialog.selectFile(QString::fromStdString(request.initialName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first().toStdString();
    }

    bool AskYesNo(const std::string& question) override {
        return QMessageBox::question(parent_, "kravo", QString::fromStdString(question),
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }

    void ShowMessage(MessageKind kind, const std::string& text) override {
        const QString t = QString::fromStdString(text);
        switch (kind) {
            case MessageKind::Notice:
                QMessageBox::information(parent_, "kravo", t);
                break;
            case MessageKind::Error:
                QMessageBox::warning(parent_, "kravo", t);
                break;
            case MessageKind::Fatal:
                QMessageBox::critical(parent_, "kravo", t);
                break;
        }
    }

  private:
    QWidget* parent_;
    Folder start_;
    bool shown_ = false;  // a file dialog was shown: Qt opens the next where it was left
};

}  // namespace

std::unique_ptr<Dialogs> MakeQtDialogs(QWidget* parent, Folder start) {
    return std::make_unique<QtDialogs>(parent, std::move(start));
}

}  // namespace kravelo
