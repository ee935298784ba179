"""The fenced code blocks of a Markdown text, each with the text line just before it and the file
it is in."""

import re
from dataclasses import dataclass

FENCE = re.compile(r"^(?P<indent> *)(?P<fence>```+|~~~+)(?P<info>[^`]*)$")


@dataclass
class Block:
    info: str  # the fence's language word: "sh", "yaml", "cpp", ...
    text: str  # the block's lines, without the fence's indentation, each ending with "\n"
    line: int  # the line number of the opening fence
    label: str  # the last non-empty line above the fence, stripped
    file: str = "README.md"  # the document, relative to the tree's root

    def where(self, offset=0):
        """file:line of the opening fence, or of the block's line `offset` (1 for its first)."""
        return f"{self.file}:{self.line + offset}"


def fenced_blocks(markdown, file="README.md"):
    blocks = []
    lines = markdown.split("\n")
    label = ""
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            if lines[i].strip():
                label = lines[i].strip()
            i += 1
            continue
        indent = len(opening["indent"])
        fence = opening["fence"]
        body = []
        j = i + 1
        while j < len(lines):
            closing = lines[j].strip()
            if closing.startswith(fence[0] * len(fence)) and not closing.strip(fence[0]):
                break
            body.append(lines[j][indent:] if lines[j][:indent].strip() == "" else lines[j])
            j += 1
        if j == len(lines):
            raise ValueError(f"{file}:{i + 1}: a code block that never closes")
        info = opening["info"].strip().split(" ")[0] if opening["info"].strip() else ""
        blocks.append(Block(info, "".join(f"{b}\n" for b in body), i + 1, label, file))
        label = ""
        i = j + 1
    return blocks
