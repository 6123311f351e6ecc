# Doxygen input filter for the public headers, which document themselves in plain "//"
# comments:
# - a comment line above a declaration becomes a documentation line ("///");
# - a comment after a declaration on its line documents that declaration ("///<");
# - a comment above a run of one-line declarations that have no comment of their own documents
#   each of them (a member group, with DISTRIBUTE_GROUP_DOC);
# - text in angle brackets inside a comment is shown as written, not read as HTML.
function is_comment(s) { return s ~ /^[ \t]*\/\/([^\/]|$)/ }
function is_declaration(s) {
    return s !~ /^[ \t]*$/ && !is_comment(s) && s !~ /^[ \t]*(#|namespace|}|{|public:|private:|protected:)/ &&
           s ~ /;[ \t]*(\/\/.*)?$/
}
function escape(s) { gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); return s }
{ lines[NR] = $0 }
END {
    for (i = 1; i <= NR; i++) {
        s = lines[i]
        if (is_comment(s)) {
            sub(/\/\//, "///", s)
            print escape(s)
            if (!is_comment(lines[i + 1]) && is_declaration(lines[i + 1]) && is_declaration(lines[i + 2])) {
                print "///@{"
                group_open = 1
            }
            continue
        }
        if (s !~ /^[ \t]*}/ && match(s, /[ \t]\/\/[ \t]/) && substr(s, 1, RSTART) !~ /"/)
            s = substr(s, 1, RSTART) "///< " escape(substr(s, RSTART + RLENGTH))
        print s
        if (group_open && !is_declaration(lines[i + 1])) {
            print "///@}"
            group_open = 0
        }
    }
}
