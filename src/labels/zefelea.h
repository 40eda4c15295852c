#pragma once
// "Etichette utilizzatore": sheets of labels that all carry the user's own heading (name, addresses,
// telephone, fax, e-mail, note lines) and the five fixed texts, laid out by the program-wide format
// "brivola.eta" (the built-in format when there is none), as many as the user asks for from the start label
// chosen.
#include <optional>

#include "LabelLayout.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"

class QCheckBox;

namespace platform {
class TextBox;
}

class zefelea : public platform::Form {
    Q_OBJECT
public:
    explicit zefelea(QWidget* parent = nullptr);

    void Form_Load() override;

    // "brivola.eta" into the window's table (item count "23"), then the user's heading into UserHeaderLines.
    void LoadUserLabelLayout();
    // "Stampa".
    void PrintUserLabels();
    // "Imposta": the printer set-up; the orientation chosen is this window's and the program's.
    void command3d1_Click();
    // "Fine".
    void indice_Click();

    const labels::LabelLayout& layout() const { return m_table; }

private:
    labels::LabelLayout m_table;
    std::optional<platform::Orientation> m_setupOrientation;
    platform::TextBox* Text1[2] = {};
    QCheckBox* traccia = nullptr;
};
