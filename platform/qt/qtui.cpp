#include "qtui.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>

#include <vector>

namespace platform {

int QtMessageBoxes::show(QWidget* parent, const QString& text, int style, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    const int buttons = style & mb::ButtonsMask;
    const int icon = style & mb::IconMask;
    box.setIcon(icon == mb::Critical      ? QMessageBox::Critical
                : icon == mb::Question    ? QMessageBox::Question
                : icon == mb::Exclamation ? QMessageBox::Warning
                : icon == mb::Information ? QMessageBox::Information
                                          : QMessageBox::NoIcon);
    struct Choice { QMessageBox::StandardButton button; int answer; };
    const std::vector<Choice> choices = [buttons]() -> std::vector<Choice> {
        switch (buttons) {
        case mb::OkCancel: return {{QMessageBox::Ok, mb::Ok}, {QMessageBox::Cancel, mb::Cancel}};
        case mb::YesNoCancel:
            return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}, {QMessageBox::Cancel, mb::Cancel}};
        case mb::YesNo: return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}};
        default: return {{QMessageBox::Ok, mb::Ok}};
        }
    }();
    QMessageBox::StandardButtons set;
    for (const Choice& c : choices)
        set |= c.button;
    box.setStandardButtons(set);
    box.setDefaultButton(choices.begin()->button);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices)
        if (clicked == box.button(c.button))
            return c.answer;
    // Closed through Esc or the close box: the Cancel answer where there is one.
    for (const Choice& c : choices)
        if (c.answer == mb::Cancel)
            return c.answer;
    return buttons == mb::YesNo ? mb::No : mb::Ok;
}

int QtMessageBoxes::choose(QWidget* parent, const QString& text, const QStringList& buttons, int defaultIndex,
                           int escapeIndex, int icon, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(icon == mb::Critical      ? QMessageBox::Critical
                : icon == mb::Question    ? QMessageBox::Question
                : icon == mb::Exclamation ? QMessageBox::Warning
                : icon == mb::Information ? QMessageBox::Information
                                          : QMessageBox::NoIcon);
    QList<QPushButton*> made;
    for (const QString& caption : buttons)
        made.append(box.addButton(caption, QMessageBox::ActionRole));
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(made.at(defaultIndex));
    if (escapeIndex >= 0 && escapeIndex < made.size())
        box.setEscapeButton(made.at(escapeIndex));
    box.exec();
    const int chosen = int(made.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return chosen >= 0 ? chosen : escapeIndex;
}

QString QtFileDialogs::toolkitFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts.at(i + 1);
        pattern.replace(u';', u' ');
        // "*.*" means every file, also one without a dot in its name.
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        out << parts.at(i) + QStringLiteral(" (") + pattern + u')';
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<QFont> QtFontDialogs::show(QWidget* parent, const QFont& initial, const QString& title)
{
    // The dialog lists the families under the names the system has them by; started on a name
    // it does not list (a family the system stands another in for), it would start on its first
    // family, and OK alone would change the font.
    QFont start = initial;
    start.setFamilies({QFontInfo(initial).family()});
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, start, parent, title);
    if (!ok)
        return std::nullopt;
    // Its sizes are whole points: the size it showed for a fraction of one stands for that.
    if (initial.pointSizeF() > 0 && font.pointSizeF() == qreal(qRound(initial.pointSizeF())))
        font.setPointSizeF(initial.pointSizeF());
    return font;
}

std::optional<QString> QtFileDialogs::show(QWidget* parent, const FileDialogRequest& r)
{
    QFileDialog dialog(parent, r.title);
    dialog.setAcceptMode(r.kind == FileDialogRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open takes a name with no file too: the command itself decides what that means (File >
    // Open starts a new document under it).
    dialog.setFileMode(QFileDialog::AnyFile);
    // The save dialog replaces an existing file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Each description already shows its pattern ("Batch Files (*.bat)"); the pattern the
    // toolkit matches with is not shown a second time.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(toolkitFilter(r.filter).split(QStringLiteral(";;")));
    QString ext = r.defaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    if (!r.initDir.isEmpty())
        dialog.setDirectory(r.initDir);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString QtSettings::get(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings settings(app, app);
    return settings.value(section + u'/' + key, defaultValue).toString();
}

void QtSettings::set(const QString& app, const QString& section, const QString& key, const QString& value)
{
    QSettings settings(app, app);
    settings.setValue(section + u'/' + key, value);
}

bool QtClipboard::hasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

std::optional<QString> QtClipboard::text()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool QtClipboard::clear()
{
    QGuiApplication::clipboard()->clear();
    return true;
}

bool QtClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    return true;
}

} // namespace platform
