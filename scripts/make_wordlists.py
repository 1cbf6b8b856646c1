#!/usr/bin/env python3
"""Writes the word lists resources/stopwords.txt and resources/badwords.txt.

Each file is Base64 text (76-character lines) whose decoded form is the words separated by single
carriage returns, with no separator after the last word (a trailing one would add the empty word).

Stop words: the English list of Debian's liblingua-stopwords-perl (Artistic or GPL-1+), read from
its module file. Bad words: no Debian package ships an offensive-word list, so a short list of our
own is kept below. Run by hand after changing either; the generated files are committed.
"""

import argparse
import base64
import pathlib
import re
import sys

STOPWORDS_MODULE = "/usr/share/perl5/Lingua/StopWords/EN.pm"

# Our own list: common English swear words and slurs an advisor should warn about on a business
# site. Lower case; matching ignores letter case.
BAD_WORDS = """
arse arsehole ass asshole bastard bitch bitches bollocks bullshit crap cunt damn dick dickhead
dildo douche fag faggot fuck fucked fucker fucking goddamn horseshit jackass motherfucker nigger
piss pissed prick pussy retard shit shitty slut twat wank wanker whore
""".split()


def read_stopwords(module_path):
    text = pathlib.Path(module_path).read_text(encoding="utf-8")
    match = re.search(r"sub _stopwords\s*\{\s*return qw\((.*?)\);", text, re.S)
    if not match:
        sys.exit(f"no stop-word list found in {module_path}")
    words = []
    for word in match.group(1).split():
        if word not in words:
            words.append(word)
    return words


def encode(words):
    decoded = "\r".join(words).encode("utf-8")
    return base64.encodebytes(decoded).decode("ascii").rstrip("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stopwords-module", default=STOPWORDS_MODULE)
    parser.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parent.parent / "resources"))
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    (out / "stopwords.txt").write_text(encode(read_stopwords(args.stopwords_module)), encoding="ascii")
    (out / "badwords.txt").write_text(encode(BAD_WORDS), encoding="ascii")


if __name__ == "__main__":
    main()
