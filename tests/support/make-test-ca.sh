#!/usr/bin/env bash
# A throwaway certificate authority for the HTTPS tests: a root, an intermediate signed by it,
# and server leaves signed by the intermediate. Everything is EC P-256 and lives in OUTDIR.
#
#   make-test-ca.sh OUTDIR [--name NAME] [--hosts SAN] [--expired] [--serial HEX]
#                          [--sct LOGID_HEX:TIMESTAMP_MS]... [--sct-list-hex HEX]
#                          [--ca-name CN]
#
# The first run in OUTDIR makes root.{key,pem} and intermediate.{key,pem}; later runs reuse
# them and only issue another leaf. Each leaf gives NAME.key, NAME.pem (the leaf alone) and
# NAME-chain.pem (leaf, then intermediate: what a server sends). ca.pem is the root, the file
# a client trusts (e.g. through SSL_CERT_FILE).
#   --name NAME      leaf file name (default "leaf")
#   --hosts SAN      subjectAltName (default "DNS:localhost,IP:127.0.0.1,IP:::1")
#   --expired        the leaf's validity ended in the past (2020)
#   --serial HEX     the leaf's serial number (default random)
#   --sct L:T        add one signed certificate timestamp from log id L (64 hex digits) at
#                    T milliseconds since 1970 to the leaf's SCT list extension
#                    (1.3.6.1.4.1.11129.2.4.2); repeatable; signatures are placeholders
#   --sct-list-hex H the whole TLS-encoded SignedCertificateTimestampList, as hex
#   --ca-name CN     common-name prefix of the root and intermediate (default "VRN Test")
set -euo pipefail

usage() { sed -n '2,24p' "$0" >&2; exit 2; }
[ $# -ge 1 ] || usage
out=$1
shift
name=leaf
hosts="DNS:localhost,IP:127.0.0.1,IP:::1"
expired=0
serial=""
scts=()
sct_list_hex=""
ca_name="VRN Test"
while [ $# -gt 0 ]; do
  case "$1" in
    --name) name=$2; shift 2 ;;
    --hosts) hosts=$2; shift 2 ;;
    --expired) expired=1; shift ;;
    --serial) serial=$2; shift 2 ;;
    --sct) scts+=("$2"); shift 2 ;;
    --sct-list-hex) sct_list_hex=$2; shift 2 ;;
    --ca-name) ca_name=$2; shift 2 ;;
    *) usage ;;
  esac
done
case "$name" in *[!A-Za-z0-9_.-]*|"") echo "make-test-ca: bad --name" >&2; exit 2 ;; esac

mkdir -p "$out"
cd "$out"

# A minimal `openssl ca` set-up, so validity dates and serials can be chosen freely.
ca_config() {
  local dir=$1
  mkdir -p "$dir/newcerts"
  [ -f "$dir/index.txt" ] || : >"$dir/index.txt"
  cat >"$dir/ca.cnf" <<EOF
[ ca ]
default_ca = this
[ this ]
dir = $dir
database = \$dir/index.txt
new_certs_dir = \$dir/newcerts
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
rand_serial = yes
[ any ]
commonName = supplied
EOF
}

if [ ! -f root.pem ] || [ ! -f intermediate.pem ]; then
  openssl ecparam -name prime256v1 -genkey -noout -out root.key 2>/dev/null
  openssl req -x509 -new -key root.key -sha256 -days 3650 -subj "/CN=$ca_name Root CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" -out root.pem 2>/dev/null
  openssl ecparam -name prime256v1 -genkey -noout -out intermediate.key 2>/dev/null
  openssl req -new -key intermediate.key -subj "/CN=$ca_name Intermediate CA" -out intermediate.csr 2>/dev/null
  cat >intermediate.ext <<EOF
basicConstraints=critical,CA:TRUE,pathlen:0
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
  ca_config "$PWD/.root-ca"
  openssl ca -batch -notext -config .root-ca/ca.cnf -cert root.pem -keyfile root.key \
    -days 3650 -extfile intermediate.ext -in intermediate.csr -out intermediate.pem 2>/dev/null
  cp root.pem ca.pem
fi

# The SCT list extension's content: the TLS-encoded list inside an OCTET STRING.
if [ ${#scts[@]} -gt 0 ] && [ -z "$sct_list_hex" ]; then
  sct_list_hex=$(python3 - "${scts[@]}" <<'EOF'
import struct, sys
items = []
for arg in sys.argv[1:]:
    log_id, ts = arg.split(":")
    log = bytes.fromhex(log_id)
    if len(log) != 32:
        sys.exit("make-test-ca: a log id is 32 bytes (64 hex digits)")
    sig = bytes(70)  # placeholder ECDSA signature
    sct = b"\x00" + log + struct.pack(">Q", int(ts)) + struct.pack(">H", 0) + b"\x04\x03" + struct.pack(">H", len(sig)) + sig
    items.append(struct.pack(">H", len(sct)) + sct)
body = b"".join(items)
print((struct.pack(">H", len(body)) + body).hex())
EOF
)
fi

openssl ecparam -name prime256v1 -genkey -noout -out "$name.key" 2>/dev/null
first_host=${hosts%%,*}
openssl req -new -key "$name.key" -subj "/CN=${first_host#*:}" -out "$name.csr" 2>/dev/null
{
  echo "basicConstraints=critical,CA:FALSE"
  echo "keyUsage=critical,digitalSignature"
  echo "extendedKeyUsage=serverAuth"
  echo "subjectAltName=$hosts"
  echo "authorityKeyIdentifier=keyid"
  if [ -n "$sct_list_hex" ]; then
    inner=$(python3 -c 'import sys
b = bytes.fromhex(sys.argv[1])
n = len(b)
ln = bytes([n]) if n < 128 else (bytes([0x81, n]) if n < 256 else bytes([0x82, n >> 8, n & 255]))
print((b"\x04" + ln + b).hex())' "$sct_list_hex")
    echo "1.3.6.1.4.1.11129.2.4.2=DER:$inner"
  fi
} >"$name.ext"

ca_config "$PWD/.intermediate-ca"
dates=(-days 825)
[ "$expired" = 1 ] && dates=(-startdate 20200101000000Z -enddate 20200201000000Z)
if [ -n "$serial" ]; then
  # `openssl ca` takes the next serial from a file when rand_serial is off.
  sed -i 's/^rand_serial = yes$/serial = $dir\/serial/' .intermediate-ca/ca.cnf
  echo "$serial" >.intermediate-ca/serial
fi
if ! log=$(openssl ca -batch -notext -config .intermediate-ca/ca.cnf -cert intermediate.pem \
  -keyfile intermediate.key "${dates[@]}" -extfile "$name.ext" \
  -in "$name.csr" -out "$name.pem" 2>&1); then
  echo "make-test-ca: issuing $name failed:" >&2
  echo "$log" >&2
  # The CA's database holds each serial once.
  [ -z "$serial" ] || echo "make-test-ca: serial $serial may already be taken in $out" >&2
  exit 1
fi
cat "$name.pem" intermediate.pem >"$name-chain.pem"
rm -f "$name.csr" "$name.ext" intermediate.csr intermediate.ext
echo "$out/$name.pem"
