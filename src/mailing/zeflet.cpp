/*
 * Hooks the letters window into the selection grid: templates are loaded for the grid's archive,
 * and printing merges the marked records into a hidden editor's document.
 */
#include "zeflet.h"

#include <QComboBox>
#include <QTextEdit>

#include "LetterMerge.h"
#include "LetterPrinting.h"
#include "LetterTemplates.h"
#include "platform/WindowRegistry.h"

zeflet::zeflet(QWidget* parent) : SelectionWindow(selection::SelectionVariant::letters(), parent)
{
    testo = new QTextEdit(this);
    testo->setObjectName(QStringLiteral("testo"));
    testo->setReadOnly(true);
    testo->hide();
}

void zeflet::loadprospetto() { mailing::loadprospetto(tabulato, archiveNumber()); }

void zeflet::stampante_Click()
{
    // Fields are taken afresh at each print, from the definitions and category names held then.
    const auto fields = mailing::MergeFields::from(definition(), definitionExt(), CategoryNames());
    mailing::PrintLetters(archiveNumber(), tabulato->currentText(), markedRecords(), fields, testo->document());
}

void zeflet::openEditor() { platform::WindowRegistry::show(QStringLiteral("zefletn")); }
