// File names as the settings hold them: '\\' separates the parts, a name whose
// second character is ':' (or, on POSIX, that starts with '/') is absolute.
#pragma once

#include <string>
#include <string_view>

namespace kravelo {

// The folder a run takes its relative file names from: its start folder, as
// an absolute name in native form. Empty: the process's current folder. A
// name is taken inside it only at the moment a file is opened, created or
// looked at; messages name the file as the setting or the user gave it.
struct Folder {
    std::string path;

    // `name` (native form) as the operating system opens it: an absolute
    // name as it stands, a relative one inside the folder. An empty name
    // stays empty, naming no file.
    std::string Resolve(std::string name) const {
        if (path.empty() || name.empty() || name[0] == '/') return name;
        return path.back() == '/' ? path + name : path + '/' + name;
    }
};

// A name in the settings' form as the operating system opens it: every '\\'
// becomes '/'. Only done at the moment a file is opened or created.
inline std::string NativePath(std::string_view p) {
    std::string s(p);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The characters after the last '\\' (the whole name when it has none); a
// '/' in a name separates nothing. But a name that is absolute on POSIX (it
// starts with '/') and has no '\\' is a native path, as a file dialog gives
// it: there '/' separates the parts. A name once re-rooted holds a '\\' and
// keeps its file name, '/' and all, however often it is re-rooted again.
inline std::string BaseName(const std::string& name) {
    std::size_t p = name.rfind('\\');
#ifndef _WIN32
    if (p == std::string::npos && !name.empty() && name[0] == '/') p = name.rfind('/');
#endif
    return p == std::string::npos ? name : name.substr(p + 1);
}

// A drive letter and ':' in front, or on POSIX a leading '/'.
inline bool IsAbsolute(const std::string& name) {
    if (name.size() >= 2 && name[1] == ':') return true;
#ifndef _WIN32
    if (!name.empty() && name[0] == '/') return true;
#endif
    return false;
}

}  // namespace kravelo
