#!/usr/bin/env python3
"""Seeds a fresh CRLite cache in a storage folder, for end-to-end runs of the real binary.

    seed_fresh_cache.py STORAGE_DIR [--filter FILE [--effective-ms N]] [--age-seconds S]

Writes STORAGE_DIR/crlite/manifest.json stamped now (less --age-seconds) and, with --filter,
copies FILE to STORAGE_DIR/crlite/default/full.filter as the current filter. Without a filter
the cache is fresh and intact but answers every query with Stale, so GETs that check
revocation proceed without any revocation source.
"""
import argparse
import hashlib
import json
import os
import shutil
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("storage_dir")
    p.add_argument("--filter")
    p.add_argument("--effective-ms", type=int)
    p.add_argument("--age-seconds", type=int, default=0)
    a = p.parse_args()
    cache = os.path.join(a.storage_dir, "crlite")
    os.makedirs(os.path.join(cache, "default"), exist_ok=True)
    current = None
    if a.filter:
        target = os.path.join(cache, "default", "full.filter")
        shutil.copyfile(a.filter, target)
        data = open(target, "rb").read()
        current = {
            "relative_path": "default/full.filter",
            "sha256_hex": hashlib.sha256(data).hexdigest(),
            "size_bytes": len(data),
            "effective_timestamp": a.effective_ms,
            "is_incremental": False,
        }
    manifest = {
        "source": {
            "kind": "VrnMirror",
            "collection_url": "https://mirror.invalid/crlite/manifest.json",
            "attachments_base_url": "https://mirror.invalid/crlite/artifacts/",
        },
        "channel": "default",
        "last_updated_unix_seconds": int(time.time()) - a.age_seconds,
        "current_filter": current,
        "deltas": [],
    }
    with open(os.path.join(cache, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=2)


if __name__ == "__main__":
    main()
