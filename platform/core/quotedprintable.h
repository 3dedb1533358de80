#pragma once
// Quoted-printable values of the text files the suite reads from phones and
// other programs (vCard, vCalendar, vEmail): one decoder, so a value reads
// the same in every one of them.
#include <string>
#include <string_view>

namespace velmar {

// "=" and two hexadecimal digits (either case) give one byte; "=" before CR,
// LF or the end of the text is a soft line break and gives nothing (the
// line-end bytes that follow are kept); any other "=" is kept as it stands and
// the text reads on from the byte after it.
std::string QuotedPrintableDecode(std::string_view text);

// Appends `value` quoted-printable to a line that already holds
// `firstLineLength` characters, with soft line breaks ("=" CR LF) so that no
// line passes `lineWidth` characters, its "=" included. Printable ASCII other
// than "=" stays as it is; a blank at the very end of the value or at the
// start of a continuation line is encoded, since readers trim the one and may
// take the other for line folding.
void AppendQuotedPrintable(std::string& out, std::string_view value, size_t firstLineLength, size_t lineWidth = 75);

}  // namespace velmar
