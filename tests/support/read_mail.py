#!/usr/bin/python3
"""Prints a stored message as JSON: its headers decoded, its parts, its defects.

usage: read_mail.py MESSAGE.eml [ATTACHMENT_OUT]
The first attachment's bytes go to ATTACHMENT_OUT when given.
"""

import email
import email.policy
import email.utils
import hashlib
import json
import sys


def main():
    with open(sys.argv[1], "rb") as stored:
        message = email.message_from_binary_file(stored, policy=email.policy.default)
    parts = []
    defects = [type(d).__name__ for d in message.defects]
    attachment_written = False
    for part in message.walk():
        defects += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        content = part.get_content()
        data = content if isinstance(content, bytes) else content.encode()
        if part.get_filename() and len(sys.argv) > 2 and not attachment_written:
            with open(sys.argv[2], "wb") as out:
                out.write(data)
            attachment_written = True
        parts.append({
            "type": part.get_content_type(),
            "disposition": part.get_content_disposition(),
            "filename": part.get_filename(),
            "sha256": hashlib.sha256(data).hexdigest(),
            "text": content if isinstance(content, str) else None,
        })
    sender = email.utils.parseaddr(str(message["From"]))
    recipient = email.utils.parseaddr(str(message["To"]))
    print(json.dumps({
        "subject": str(message["Subject"]),
        "from": {"name": sender[0], "address": sender[1]},
        "to": {"name": recipient[0], "address": recipient[1]},
        "date": str(message["Date"]),
        "dateParsed": email.utils.parsedate_to_datetime(str(message["Date"])) is not None,
        "messageId": str(message["Message-ID"]),
        "mimeVersion": str(message["MIME-Version"]),
        "type": message.get_content_type(),
        "parts": parts,
        "defects": defects,
    }, ensure_ascii=False))


if __name__ == "__main__":
    main()
