#!/bin/sh
# Makes the stand-in SDK server's key material in $1: a CA, a server certificate for
# "sdk.test" signed by it, and the application's 2048-bit RSA key pair, whose public half
# (base64 of its DER SubjectPublicKeyInfo) is the application secret. Never committed.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
umask 077
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Movra SDK test CA" \
  -keyout ca.key -out ca.crt -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=sdk.test" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=DNS:sdk.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 3650 \
  -extfile server.ext -out server.crt 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out app.key 2>/dev/null
openssl pkey -in app.key -pubout -outform DER -out app-public.der
base64 -w0 app-public.der > app-secret.txt
rm -f server.csr server.ext ca.srl
chmod 644 ca.crt server.crt app-public.der app-secret.txt
