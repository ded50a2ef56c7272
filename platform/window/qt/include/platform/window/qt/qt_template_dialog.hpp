// A modeless Qt dialog built from a dialog template: group boxes, horizontal sliders, labels
// and check boxes placed in dialog units of the dialog's own font.
#pragma once

#include "platform/window/dialog_template.hpp"
#include "platform/window/dialog_units.hpp"

#include <QtWidgets/QDialog>
#include <cstdint>
#include <functional>
#include <map>

class QSlider;
class QCheckBox;
class QLabel;

namespace tinkerloom::platform {

// What the controls report; the window system turns each into a message to the procedure.
struct DialogEvents {
    std::function<void(std::uint32_t sliderId)> sliderMoved;
    std::function<void(std::uint32_t checkBoxId)> checkBoxClicked;
    std::function<void()> closeRequested;
};

// The base units of the font: its average letter width and its height, in pixels.
DialogBaseUnits baseUnitsOf(const QFont& font);

class QtTemplateDialog final : public QDialog {
public:
    QtTemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner, DialogEvents events);

    QSlider* slider(std::uint32_t id) const;
    QCheckBox* checkBox(std::uint32_t id) const;
    QWidget* control(std::uint32_t id) const;
    // The template's position, taken from the top left of `clientArea` (or the screen).
    void placeAt(const QWidget* clientArea);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    const DialogTemplate& template_;
    DialogEvents events_;
    DialogBaseUnits units_;
    std::map<std::uint32_t, QWidget*> controls_;
};

} // namespace tinkerloom::platform
