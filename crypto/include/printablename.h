#pragma once

#include <QString>

// Names from outside (a container's stored name, a file or folder name, an
// argument) shown or printed as they are could lie about themselves: a
// direction override turns "clip\u202E4pm.exe" into what reads as
// "clipexe.mp4", an invisible character makes two names look alike, a line
// break or a terminal sequence forges the lines around them.
namespace vcrypt {

// Whether code point c can hide itself, reorder the text around it or break
// a line: control characters, format characters (direction marks,
// overrides and isolates, zero-width spaces, the byte-order mark, soft
// hyphens, tags, ...) and the line and paragraph separators. The zero-width
// joiner and non-joiner are kept: Persian, Indic scripts and emoji sequences
// need them to show words as written, and they move nothing.
bool isDeceptive(char32_t c);
// text with every such code point, and every unpaired surrogate, replaced by
// substitute.
QString replaceDeceptive(const QString &text, QChar substitute);
// A name or path fit to print or show: every such code point becomes U+FFFD,
// which shows where something was.
QString printableName(const QString &name);

} // namespace vcrypt
