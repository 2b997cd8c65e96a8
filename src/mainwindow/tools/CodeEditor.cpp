/*
 * Builds the QScintilla editors of the database tools with one shared setup: a lexer chosen by
 * language, the system's fixed-pitch font on lexer and margin, line numbers in margin 0, and a
 * context menu rebuilt on each request from the editor's state. Text passes in and out as UTF-8
 * std::string; CR LF becomes LF on the way in.
 */
#include "mainwindow/tools/CodeEditor.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFontDatabase>
#include <QMenu>

#include "app/base/TextUtils.h"

namespace vod {
namespace {

QsciLexer* NewLexer(TCodeLanguage language, QObject* parent) {
  switch (language) {
    case TCodeLanguage::Sql:
      return new QsciLexerSQL(parent);
    case TCodeLanguage::Shell:
      // Shell code is coloured with the JavaScript lexer.
      return new QsciLexerJavaScript(parent);
    case TCodeLanguage::Json:
      return new QsciLexerJSON(parent);
  }
  return nullptr;
}

}  // namespace

QsciScintilla* NewCodeEditor(QWidget* parent, const QString& name, TCodeLanguage language,
                             bool readOnly) {
  auto* editor = new QsciScintilla(parent);
  editor->setObjectName(name);
  // UTF-8 mode, matching the UTF-8 conversion of fromStdString and toStdString used for the text.
  editor->setUtf8(true);
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QsciLexer* lexer = NewLexer(language, editor);
  // The default font and the font of every style are both set, so all colourings use the fixed
  // font.
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  editor->setLexer(lexer);
  editor->setMarginsFont(font);
  editor->setMarginLineNumbers(0, true);
  // Sized to the width of five digits, so line numbers up to 99999 fit.
  editor->setMarginWidth(0, QStringLiteral("00000"));
  editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  editor->setAutoIndent(true);
  editor->setTabWidth(2);
  editor->setReadOnly(readOnly);
  editor->setWrapMode(QsciScintilla::WrapNone);
  // Keeps a horizontal scroll bar, since lines don't wrap by default.
  editor->SendScintilla(QsciScintilla::SCI_SETHSCROLLBAR, 1);
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(
      editor, &QWidget::customContextMenuRequested, editor, [editor](const QPoint& at) {
        QMenu menu(editor);
        menu.setObjectName(QStringLiteral("pmEditor"));
        // Read when the menu opens, so the enabled items match the current selection, undo history
        // and read-only flag.
        const bool writable = !editor->isReadOnly();
        const bool selected = editor->hasSelectedText();
        menu.addAction(QStringLiteral("Cu&t"), editor, &QsciScintilla::cut)
            ->setEnabled(writable && selected);
        menu.addAction(QStringLiteral("&Copy"), editor, &QsciScintilla::copy)->setEnabled(selected);
        menu.addAction(QStringLiteral("&Paste"), editor, &QsciScintilla::paste)
            ->setEnabled(writable);
        menu.addAction(QStringLiteral("&Undo"), editor, &QsciScintilla::undo)
            ->setEnabled(writable && editor->isUndoAvailable());
        menu.addAction(QStringLiteral("Select &All"), editor,
                       [editor] { editor->selectAll(true); });
        menu.exec(editor->mapToGlobal(at));
      });
  return editor;
}

void SetWordWrap(QsciScintilla& editor, bool wrap) {
  editor.setWrapMode(wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
}

void SetEditorText(QsciScintilla& editor, const std::string& text) {
  // The core's CR LF becomes LF before the text goes in; EditorText doesn't convert it back.
  editor.setText(QString::fromStdString(ReplaceAll(text, "\r\n", "\n")));
}

std::string EditorText(const QsciScintilla& editor) {
  return editor.text().toStdString();
}

std::string EditorSelection(const QsciScintilla& editor) {
  return editor.selectedText().toStdString();
}

}  // namespace vod
