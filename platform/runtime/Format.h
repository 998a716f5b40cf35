#pragma once
// Format: a template with %s (and %d) placeholders filled in order by string
// arguments. Arguments are inserted literally and never scanned again, so a
// percent sign typed by the user shows as typed. "%%" gives one "%".
// A placeholder with no argument left is dropped; extra arguments are ignored.

#include <initializer_list>
#include <string>
#include <string_view>

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);
// The same for UTF-16 text, for messages that hold text the code page
// cannot spell.
std::wstring Format(std::wstring_view pattern, std::initializer_list<std::wstring_view> args);
