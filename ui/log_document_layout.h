// The log memo's document: a run's log lines go in blocks of several lines each, apart by line
// separators, since a block costs the document several times what its text does (a run's log is
// mostly blocks). Such a block counts as many lines as it holds until it is laid out, as a block
// of one line counts one, so that scrolling moves by lines wherever the view has not been yet.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QString>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace tarvelo {

class LogDocumentLayout : public QPlainTextDocumentLayout {
  Q_OBJECT

 public:
  using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

  // Gives `memo` a document of its own laid out by this layout.
  static void install(QPlainTextEdit& memo);

  // `lines` (UTF-8) as the text to append to the memo: lines of one block apart by line
  // separators, blocks apart by line breaks.
  static QString text_of(const std::vector<std::string>& lines);

 protected:
  void documentChanged(int from, int chars_removed, int chars_added) override;
};

}  // namespace tarvelo
