# The number of SMS parts an independent encoder makes of each text: reads a
# JSON list of texts on stdin, writes the JSON list of part counts.
import json
import sys

import gammu

counts = []
for text in json.load(sys.stdin):
    info = {'Class': -1, 'Unicode': False, 'Entries': [{'ID': 'ConcatenatedAutoTextLong', 'Buffer': text}]}
    counts.append(len(gammu.EncodeSMS(info)))
print(json.dumps(counts))
