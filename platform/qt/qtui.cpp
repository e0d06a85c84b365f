// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtui.h"

#include "platform/pathtext.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <vector>

#ifdef _WIN32
#include <QWidget>
#include <windows.h>
#include <commdlg.h>
#endif

namespace platform {

namespace {

QMessageBox::Icon boxIcon(int icon)
{
    return icon == mb::Critical      ? QMessageBox::Critical
           : icon == mb::Question    ? QMessageBox::Question
           : icon == mb::Exclamation ? QMessageBox::Warning
           : icon == mb::Information ? QMessageBox::Information
                                     : QMessageBox::NoIcon;
}

} // namespace

int QtMessageBoxes::choose(QWidget* parent, const QString& text, const QStringList& buttons, int defaultIndex,
                           int escapeIndex, int icon, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(boxIcon(icon & mb::IconMask));
    QList<QPushButton*> made;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        made << box.addButton(buttons.at(i), i == escapeIndex && buttons.size() > 1 ? QMessageBox::RejectRole
                                                                                    : QMessageBox::AcceptRole);
    if (made.isEmpty())
        made << box.addButton(QMessageBox::Ok);
    escapeIndex = std::clamp(escapeIndex, 0, int(made.size()) - 1);
    box.setDefaultButton(made.at(std::clamp(defaultIndex, 0, int(made.size()) - 1)));
    box.setEscapeButton(made.at(escapeIndex));
    box.exec();
    const qsizetype chosen = made.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? escapeIndex : int(chosen);
}

int QtMessageBoxes::show(QWidget* parent, const QString& text, int style, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    const int buttons = style & mb::ButtonsMask;
    box.setIcon(boxIcon(style & mb::IconMask));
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
    const std::size_t defaultIndex = (style & mb::DefaultMask) == mb::DefaultButton3 ? 2
                                     : (style & mb::DefaultMask) == mb::DefaultButton2 ? 1
                                                                                      : 0;
    box.setDefaultButton(choices.at(defaultIndex < choices.size() ? defaultIndex : 0).button);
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

#ifdef _WIN32

namespace {

// The system's own font dialog. The toolkit's dialog walks every family and style the system
// lists, and a family listed without styles (Wine lists a replaced family, such as "Courier
// New" standing for another, so) makes its style lookup read through a null pointer. The
// system's dialog lists the fonts itself; the toolkit only makes the chosen one.
std::optional<QFont> systemFontDialog(QWidget* parent, const QFont& initial, const QString& title)
{
    (void)title;   // the system's dialog has a caption of its own
    LOGFONTW lf{};
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    const qreal points = initial.pointSizeF() > 0 ? initial.pointSizeF() : 10.0;
    lf.lfHeight = -LONG(qRound(points * dpi / 72.0));
    lf.lfWeight = initial.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = initial.italic() ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::wstring face = initial.family().left(LF_FACESIZE - 1).toStdWString();
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    cf.lpLogFont = &lf;
    cf.iPointSize = INT(qRound(points * 10));
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
    if (!ChooseFontW(&cf))
        return std::nullopt;
    QFont font(QString::fromWCharArray(lf.lfFaceName));
    font.setPointSizeF(cf.iPointSize / 10.0);
    font.setBold(lf.lfWeight >= FW_SEMIBOLD);
    font.setItalic(lf.lfItalic != 0);
    // The dialog's sizes are whole points: the size it showed for a fraction of one stands for that.
    if (initial.pointSizeF() > 0 && font.pointSizeF() == qreal(qRound(initial.pointSizeF())))
        font.setPointSizeF(initial.pointSizeF());
    return font;
}

} // namespace

#endif

std::optional<QFont> QtFontDialogs::show(QWidget* parent, const QFont& initial, const QString& title)
{
#ifdef _WIN32
    // Where the system's font dialog is there, it is the one shown (and offscreen, as the
    // tests run, the toolkit's own).
    if (QGuiApplication::platformName() == QLatin1String("windows"))
        return systemFontDialog(parent, initial, title);
#endif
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
    // The command asks before replacing an existing file, once, in its own words: the
    // toolkit's own question would come first and twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Each description already shows its pattern ("Batch Files (*.bat)"); the pattern the
    // toolkit matches with is not shown a second time.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(toolkitFilter(r.filter).split(QStringLiteral(";;")));
    // The toolkit would add the default extension to any name typed, also that of an existing
    // file without one ("README"): Open takes such a file as it is named, and the command adds
    // the extension only to a name with no file. Save adds it as the toolkit does.
    QString ext = r.defaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    if (r.kind == FileDialogRequest::Save)
        dialog.setDefaultSuffix(ext);
    if (!r.initDir.isEmpty())
        dialog.setDirectory(r.initDir);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(systemName(dialog.selectedFiles().constFirst()));
}

struct QtSettings::Store {
    QString app;
    std::unique_ptr<QSettings> settings;
    QList<std::pair<QString, QString>> pending;   // full key, value; in the order set
};

QtSettings::QtSettings() = default;

QtSettings::~QtSettings() { flush(); }

QtSettings::Store& QtSettings::store(const QString& app)
{
    for (const auto& s : m_stores)
        if (s->app == app)
            return *s;
    auto s = std::make_unique<Store>();
    s->app = app;
    s->settings = std::make_unique<QSettings>(app, app);
    m_stores.push_back(std::move(s));
    return *m_stores.back();
}

QString QtSettings::get(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    Store& s = store(app);
    const QString full = section + u'/' + key;
    for (auto it = s.pending.crbegin(); it != s.pending.crend(); ++it)
        if (it->first == full)
            return it->second;
    return s.settings->value(full, defaultValue).toString();
}

void QtSettings::put(Store& s, const QString& key, const QString& value)
{
    for (qsizetype i = 0; i < s.pending.size(); ++i)
        if (s.pending.at(i).first == key) {
            s.pending.removeAt(i);
            break;
        }
    if (s.settings->contains(key) && s.settings->value(key).toString() == value)
        return;
    s.pending.append({key, value});
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { flush(); });
    }
    if (!m_timer->isActive())
        m_timer->start(WriteDelayMs);
}

void QtSettings::set(const QString& app, const QString& section, const QString& key, const QString& value)
{
    put(store(app), section + u'/' + key, value);
}

void QtSettings::set(const QString& app, const QString& section, const Values& values)
{
    Store& s = store(app);
    for (const auto& v : values)
        put(s, section + u'/' + v.first, v.second);
}

void QtSettings::flush()
{
    if (m_timer)
        m_timer->stop();
    for (const auto& s : m_stores) {
        if (s->pending.isEmpty())
            continue;
        for (const auto& p : s->pending)
            s->settings->setValue(p.first, p.second);
        s->pending.clear();
        s->settings->sync();
    }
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

std::optional<QString> QtTextDialogs::ask(QWidget* parent, const QString& title, const QString& prompt,
                                          const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace platform
