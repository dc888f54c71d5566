/*
 * Copies white space through unchanged and passes each run between to AppendWord, which adds
 * zero-width spaces to long runs only.
 */
#include "app/text_breaks.h"

namespace {

constexpr int kLongWord = 16;
constexpr QChar kZeroWidthSpace(0x200B);

bool IsBreakAfter(QChar c) {
    return QStringLiteral(",./\\=:_-@;").contains(c);
}

void AppendWord(QStringView word, QString* out) {
    if (word.size() <= kLongWord) {
        out->append(word);
        return;
    }
    int sinceBreak = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        out->append(word[i]);
        ++sinceBreak;
        // Any break restarts the count: 40 letters without punctuation get one after the 16th and
        // the 32nd.
        if (i + 1 < word.size() && (IsBreakAfter(word[i]) || sinceBreak >= kLongWord)) {
            out->append(kZeroWidthSpace);
            sinceBreak = 0;
        }
    }
}

}  // namespace

QString WithBreaks(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype wordStart = 0;
    // One step past the end, to flush the last word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace()) continue;
        AppendWord(QStringView(text).mid(wordStart, i - wordStart), &out);
        if (i < text.size()) out += text[i];
        wordStart = i + 1;
    }
    return out;
}
