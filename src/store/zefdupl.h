#pragma once
// "Duplicazione schedario": copies the archive current when it opened into the first free slot under a new
// heading and makes the copy current.
#include "Records.h"
#include "platform/Form.h"

namespace platform {
class TextBox;
}

class zefdupl : public platform::Form {
    Q_OBJECT
public:
    explicit zefdupl(QWidget* parent = nullptr);

    void Form_Load() override;
    void copi_Click(int index);

private:
    void LoadArchiveHeading();
    void DuplicateArchive();

    QString m_number;  // the source archive
    store::ArchiveDefinition m_definition{};
    store::ArchiveDefinitionExt m_extension{};
    platform::TextBox* Text1[6] = {};
};
