#!/usr/bin/env bash
# Makes the RTF that an office program writes from the sources beside this script (a text
# document, a web page, plain text), so that the tests read RTF we did not write. Run it again
# after changing a source; the tests themselves do not need the office program.
set -euo pipefail
cd "$(dirname "$0")"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
office() { soffice -env:UserInstallation=file://"$profile" --headless "$@" >/dev/null 2>&1; }
office --convert-to rtf office-formats.fodt
office --convert-to "rtf:Rich Text Format" office-page.html
office --infilter="Text (encoded):UTF8,LF,," --convert-to rtf office-plain.txt
ls -l office-*.rtf
