#pragma once

#include <QString>

class QAction;
class QWidget;
class QsciScintilla;

namespace vod {

// The text editors of the database tools (QScintilla): a monospaced font, line numbers, the
// pop-up menu "Cu&t", "&Copy", "&Paste", "&Undo", "Select &All", and colouring by language.
enum class TCodeLanguage { Sql, Shell, Json };

QsciScintilla* NewCodeEditor(QWidget* parent, const QString& name, TCodeLanguage language,
                             bool readOnly = false);
// Word wrap on or off.
void SetWordWrap(QsciScintilla& editor, bool wrap);
// Text of the core (UTF-8, CR LF) in the editor and back.
void SetEditorText(QsciScintilla& editor, const std::string& text);
std::string EditorText(const QsciScintilla& editor);
std::string EditorSelection(const QsciScintilla& editor);

}  // namespace vod
