#include "ui/log_document_layout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace tarvelo {
namespace {

// Lines a block: enough that blocks cost little beside the text, few enough that laying out
// the block the view reaches costs no more than a few lines.
constexpr std::size_t kLinesPerBlock = 32;

}  // namespace

void LogDocumentLayout::install(QPlainTextEdit& memo) {
  auto* document = new QTextDocument(&memo);
  auto* layout = new LogDocumentLayout(document);
  document->setDocumentLayout(layout);
  memo.setDocument(document);
  // A step up the scroll bar from the top row lands in the block above by its count of lines;
  // laid out, that block counts its rows, so the step moves by a row as in a memo of a block a
  // line. Laying it out leaves the view where it is.
  QObject::connect(&memo, &QPlainTextEdit::updateRequest, layout, [&memo, layout] {
    const QTextBlock above = memo.cursorForPosition(QPoint(0, 0)).block().previous();
    if (above.isValid()) layout->blockBoundingRect(above);
  });
}

QString LogDocumentLayout::text_of(const std::vector<std::string>& lines) {
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += i % kLinesPerBlock == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
    text += QString::fromUtf8(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
  }
  return text;
}

// The base layout counts a block it has not laid out as one line.
void LogDocumentLayout::documentChanged(int from, int chars_removed, int chars_added) {
  QPlainTextDocumentLayout::documentChanged(from, chars_removed, chars_added);
  const QTextBlock last = document()->findBlock(from + chars_added);
  bool counts_changed = false;
  for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
    if (block.layout()->lineCount() == 0) {
      const int lines = static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
      if (block.lineCount() != lines) {
        block.setLineCount(lines);
        counts_changed = true;
      }
    }
    if (block == last) break;
  }
  if (counts_changed) emit documentSizeChanged(documentSize());
}

}  // namespace tarvelo
