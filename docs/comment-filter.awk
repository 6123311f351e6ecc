# Doxygen input filter for the public headers, which document themselves in plain "//"
# comments:
# - a comment line above a declaration becomes a documentation line ("///");
# - a comment after a declaration on its line documents that declaration ("///<");
# - a comment above a run of alike one-line declarations (they begin with the same word) that
#   have no comment of their own documents each of them (a member group, with
#   DISTRIBUTE_GROUP_DOC);
# - the comment that opens the file documents the file, and also the class whose comment points
#   to it ("see the top of this file", "see the rules at the top of this file"), so that the
#   class's own page carries the overview;
# - text in angle brackets inside a comment is shown as written, not read as HTML.
function is_comment(s) { return s ~ /^[ \t]*\/\/([^\/]|$)/ }
function is_declaration(s) {
    return s !~ /^[ \t]*$/ && !is_comment(s) && s !~ /^[ \t]*(#|namespace|}|{|public:|private:|protected:)/ &&
           s ~ /;[ \t]*(\/\/.*)?$/
}
function first_word(s) { sub(/^[ \t]+/, "", s); sub(/[ \t(].*/, "", s); return s }
function alike(a, b) { return is_declaration(a) && is_declaration(b) && first_word(a) == first_word(b) }
function escape(s) { gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); return s }
{ lines[NR] = $0 }
END {
    if (is_comment(lines[1]))
        print "/// @file"
    for (opening = 0; is_comment(lines[opening + 1]); opening++) {}
    for (i = 1; i <= NR; i++) {
        s = lines[i]
        if (is_comment(s)) {
            sub(/\/\//, "///", s)
            if (i > opening && (sub(/ \(see [a-z ]*the top of this file\)/, "", s) ||
                                sub(/; see [a-z ]*the top of this file\)/, ")", s))) {
                print escape(s)
                print "///"
                for (j = 1; j <= opening; j++) {
                    o = lines[j]
                    sub(/\/\//, "///", o)
                    print escape(o)
                }
                continue
            }
            print escape(s)
            if (alike(lines[i + 1], lines[i + 2])) {
                print "///@{"
                group_open = 1
                group_word = first_word(lines[i + 1])
            }
            continue
        }
        if (s !~ /^[ \t]*}/ && match(s, /[ \t]\/\/[ \t]/) && substr(s, 1, RSTART) !~ /"/)
            s = substr(s, 1, RSTART) "///< " escape(substr(s, RSTART + RLENGTH))
        print s
        if (group_open && !(is_declaration(lines[i + 1]) && first_word(lines[i + 1]) == group_word)) {
            print "///@}"
            group_open = 0
        }
    }
}
