/*
 * Builds a dialog's widgets from a template table and reports what happens to them through
 * DialogEvents. The constructor chooses the font, measures its base units and only then sizes the
 * dialog and its controls, as every size depends on those units. Controls with an id go into a
 * map, where the lookups find them later. The template's position is not applied until placeAt is
 * called, which reads the template again, so the template must outlive the dialog.
 */
#include "platform/window/qt/qt_template_dialog.hpp"

#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

namespace tinkerloom::platform {

namespace {

QRect toQRect(const PixelRect& rect) {
    return QRect(rect.x, rect.y, rect.width, rect.height);
}

QString textOf(const DialogControlTemplate& control) {
    return control.text != nullptr ? QString::fromUtf8(control.text) : QString();
}

} // namespace

// Measuring all 52 letters together and dividing once keeps the rounding to a single step: an
// alphabet 400 pixels wide gives 400 / 52 = 7.69, so 8.
DialogBaseUnits baseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogBaseUnits{averageCharacterWidthFromAlphabet(alphabetWidth), metrics.height()};
}

// Qt::CustomizeWindowHint drops the default title bar hints, so just the ones listed here apply.
// Qt's parent links handle ownership: an owner deletes the dialog with itself, and the dialog its
// controls.
QtTemplateDialog::QtTemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner,
                                   DialogEvents events)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      template_(dialogTemplate), events_(std::move(events)) {
    setModal(false);
    setWindowTitle(QString::fromUtf8(dialogTemplate.title));
    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(dialogTemplate.fontPointSize);
    dialogFont.setWeight(QFont::Normal);
    dialogFont.setItalic(false);
    setFont(dialogFont);
    units_ = baseUnitsOf(dialogFont);

    const PixelRect client = dialogUnitsToPixels(dialogTemplate.placement, units_);
    // This is the client area without the frame; the placement's x and y are left to placeAt.
    setFixedSize(client.width, client.height);

    for (const DialogControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::groupBox:
            widget = new QGroupBox(textOf(control), this);
            break;
        case ControlKind::slider: {
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setTickPosition(QSlider::NoTicks);
            slider->setTracking(true);
            // The handlers capture a copy of the id, since they run long after the loop's
            // reference is gone.
            const std::uint32_t id = control.id;
            // With tracking on, this fires throughout a drag. It also fires when code changes the
            // value, so a silent change needs the slider's signals blocked.
            connect(slider, &QSlider::valueChanged, this, [this, id] { events_.sliderMoved(id); });
            // Releasing the handle reports once more, even if the value has not changed since the
            // last report.
            connect(slider, &QSlider::sliderReleased, this,
                    [this, id] { events_.sliderMoved(id); });
            widget = slider;
            break;
        }
        case ControlKind::label: {
            auto* label = new QLabel(textOf(control), this);
            label->setAlignment((control.alignRight ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::checkBox: {
            auto* box = new QCheckBox(textOf(control), this);
            const std::uint32_t id = control.id;
            // Unlike toggled, clicked is not emitted when code calls setChecked, so only a real
            // click is reported.
            connect(box, &QCheckBox::clicked, this, [this, id] { events_.checkBoxClicked(id); });
            widget = box;
            break;
        }
        }
        widget->setGeometry(toQRect(dialogUnitsToPixels(control.placement, units_)));
        // StrongFocus lets a click focus the control, although focusNextPrevChild refuses Tab.
        widget->setFocusPolicy(control.tabStop ? Qt::StrongFocus : Qt::NoFocus);
        // Controls with id 0 cannot be looked up, and of two with the same id the later one would
        // replace the earlier in the map.
        if (control.id != 0) {
            controls_[control.id] = widget;
        }
    }
}

QWidget* QtTemplateDialog::control(std::uint32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

QSlider* QtTemplateDialog::slider(std::uint32_t id) const {
    // The cast gives null for an unknown id and for a control of another kind alike.
    return dynamic_cast<QSlider*>(control(id));
}

QCheckBox* QtTemplateDialog::checkBox(std::uint32_t id) const {
    return dynamic_cast<QCheckBox*>(control(id));
}

void QtTemplateDialog::placeAt(const QWidget* clientArea) {
    // With a character width of 6 and a height of 16, a position of (10, 8) units is an offset of
    // (15, 16) pixels.
    const PixelRect offset = dialogUnitsToPixels(template_.placement, units_);
    const QPoint origin =
        clientArea != nullptr ? clientArea->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    move(origin + QPoint(offset.x, offset.y));
}

void QtTemplateDialog::closeEvent(QCloseEvent* event) {
    // The procedure decides; it ends the dialog through the window system.
    event->ignore();
    events_.closeRequested();
}

void QtTemplateDialog::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the dialog; neither does Enter, as there is no button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // Taking the key here keeps it from QDialog's own handler, which would reject the dialog
        // on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool QtTemplateDialog::focusNextPrevChild(bool) {
    // Tab does not move between the controls.
    return false;
}

} // namespace tinkerloom::platform
