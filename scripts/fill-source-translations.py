"""Gives every unfinished message of a .ts file its source text as translation.

Used for the English translation file, whose texts are the source texts.
"""
import sys
import xml.etree.ElementTree as ET


def main(path):
    tree = ET.parse(path)
    for message in tree.getroot().iter("message"):
        source = message.find("source")
        translation = message.find("translation")
        if translation is None or translation.get("type") != "unfinished":
            continue
        translation.text = source.text
        del translation.attrib["type"]
    with open(path, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        tree.write(out, encoding="utf-8", xml_declaration=False)
        out.write(b"\n")


if __name__ == "__main__":
    main(sys.argv[1])
