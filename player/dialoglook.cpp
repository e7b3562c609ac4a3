/*
 * Gives a dialog its dark look in two layers: a palette built from the dialog's own one, then a
 * style sheet that its child widgets inherit. Where both colour the same thing the values agree,
 * so a colour changed in one usually has to change in the other.
 */
#include "dialoglook.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace {

// The look of the widgets dialogs hold, dark like the window around them.
const char dialogStyle[] = R"(
QDialog { background: #101d2b; color: #eaf8ff; }
QLabel, QCheckBox, QRadioButton { color: #eaf8ff; }
QTabWidget::pane { border: 1px solid #58758c; background: #101d2b; }
QTabBar::tab { background: #1a3044; color: #eaf8ff; padding: 8px 16px; }
QTabBar::tab:selected { background: #167b85; color: #ffffff; }
QComboBox, QSpinBox, QLineEdit { background: #1a3044; color: #eaf8ff; border: 1px solid #58758c; border-radius: 6px; padding: 6px 10px; min-height: 24px; selection-background-color: #167b85; }
QComboBox:hover, QSpinBox:hover, QLineEdit:hover { border-color: #49d9dd; }
QComboBox:focus, QSpinBox:focus, QLineEdit:focus { border: 1px solid #49d9dd; }
QComboBox:disabled, QSpinBox:disabled, QLineEdit:disabled { color: #6f8797; border-color: #34536d; }
QComboBox { padding-right: 30px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 25px; border: 0; }
QComboBox::down-arrow { image: url(:/icons/chevron-down.svg); width: 16px; height: 16px; }
QSpinBox::up-button, QSpinBox::down-button { width: 20px; background: #243e53; border: 0; }
QSpinBox::up-arrow { image: url(:/icons/chevron-up.svg); width: 12px; height: 12px; }
QSpinBox::down-arrow { image: url(:/icons/chevron-down.svg); width: 12px; height: 12px; }
QComboBox QAbstractItemView { background: #1a3044; color: #eaf8ff; selection-background-color: #167b85; selection-color: #ffffff; outline: 0; }
QPushButton { background: #243e53; color: #eaf8ff; border: 1px solid #58758c; border-radius: 6px; padding: 7px 18px; min-height: 24px; }
QPushButton:hover { background: #30556d; border-color: #49d9dd; }
QPushButton:pressed { background: #167b85; }
QPushButton:default { background: #167b85; color: #ffffff; border-color: #49d9dd; }
QPushButton:default:hover { background: #22939c; }
QPushButton:disabled { background: #1a2c3b; color: #6f8797; border-color: #34536d; }
QProgressBar { background: #1a3044; color: #eaf8ff; border: 1px solid #58758c; border-radius: 6px; text-align: center; min-height: 24px; }
QProgressBar::chunk { background: #167b85; }
QTextBrowser, QListView, QTreeView { background: #0c2131; color: #d0e3ec; border: 1px solid #34536d; border-radius: 6px; selection-background-color: #1b5c70; selection-color: #ffffff; outline: 0; }
QHeaderView { background: #142a3a; border: 0; }
QHeaderView::section { background: #142a3a; color: #bbd7e2; border: 0; border-right: 1px solid #34536d; padding: 4px 8px; }
QScrollBar:vertical { background: #0c2131; border: 0; width: 11px; margin: 3px 0; }
QScrollBar::handle:vertical { background: #456f80; border: 1px solid #5b9aaa; border-radius: 5px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)";

} // namespace

// Works before or after the dialog has its children: both layers reach widgets added later too.
// Roles not set here keep the values the dialog already had. Calling it again gives the same
// result.
void applyDialogLook(QWidget *dialog)
{
    // The palette reaches what the sheet does not name: the icon areas of
    // message boxes, item texts of Qt's views, the default font colours.
    QPalette palette = dialog->palette();
    // The same colour as #eaf8ff in the sheet.
    const QColor text(0xea, 0xf8, 0xff);
    // The sheet's #6f8797, which it gives to disabled fields and buttons.
    const QColor muted(0x6f, 0x87, 0x97);
    palette.setColor(QPalette::Window, QColor(0x10, 0x1d, 0x2b));
    // Base is the ground of text and item views, so it follows the sheet's #0c2131 for them, not
    // the #1a3044 of entry fields.
    palette.setColor(QPalette::Base, QColor(0x0c, 0x21, 0x31));
    // Used for every other row of views that alternate their colours; the sheet has no rule for
    // it.
    palette.setColor(QPalette::AlternateBase, QColor(0x12, 0x2a, 0x3b));
    palette.setColor(QPalette::Button, QColor(0x24, 0x3e, 0x53));
    // The selection colour of the sheet's views, #1b5c70; entry fields select with the brighter
    // #167b85, which only the sheet sets.
    palette.setColor(QPalette::Highlight, QColor(0x1b, 0x5c, 0x70));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x11, 0x2b, 0x3b));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::ToolTipText, QPalette::BrightText}) {
        // Without a group, setColor writes the active, inactive and disabled colours at once. The
        // disabled one therefore has to be set after it, or it would be overwritten with the
        // normal text colour.
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, muted);
    }
    // Left out of the loop because a placeholder is muted in enabled fields as well.
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Link, QColor(0x8a, 0xeb, 0xed));
    dialog->setPalette(palette);
    // This replaces any sheet the dialog had, so a dialog with rules of its own must add them
    // afterwards.
    dialog->setStyleSheet(QLatin1String(dialogStyle));
}
