// Key blobs a CryptoAPI peer exchanges, typed in from the interop notes' worked examples: the
// 1024-bit RSA key E1 and session keys wrapped with it (E2, with fixed padding bytes a5).
#pragma once

namespace qrv::test {

// E1: the RSA key's primes (big-endian) and exponent.
inline constexpr char kE1P[] =
    "eeaad8ac7072e9a9ca32de9511a02ae5c4e44323f17beaf26173019d7b8f1b43"
    "1e08f7d3dbaa80ec8bf6ced2fb1b9b6c630f092cf65b577eb20c3732e087d661";
inline constexpr char kE1Q[] =
    "e4e2fcc776cfcdf12dc4bfe3cacc9f2dc150720fb194b58b0f387ee26249a90f"
    "d791b551d9170464201927854fc693b947312230b7a0af6de255dc1813032f9f";
inline constexpr unsigned kE1Exponent = 65537;

// E1 as a PUBLICKEYBLOB: header, "RSA1", bitlen 1024, e, then n from its low byte.
inline constexpr char kE1PublicKeyBlob[] =
    "06 02 00 00 00 a4 00 00 52 53 41 31 00 04 00 00"
    "01 00 01 00 3f f5 dc 1a 6b cb 27 d9 00 8d 32 6d"
    "e0 65 95 53 86 e5 18 1d ed 82 17 e7 65 11 f7 d5"
    "db 57 fb e9 a6 c1 26 42 5d ae 3a a5 32 94 75 69"
    "4b 2d cf 5a 4e 21 56 c8 2e 93 26 2b 59 90 b8 29"
    "2e 5d 96 ac f6 0e f0 bb e0 92 4a b7 c7 60 4d d4"
    "85 48 72 a6 0f c8 a6 8a 6f ff a4 c6 8a ed f9 ff"
    "ed 34 98 8a 7f 67 6e 75 08 14 b5 30 f8 f9 4e 15"
    "22 86 76 56 b0 81 bd a2 f6 ff 97 5f 4e 46 3e ff"
    "76 c7 63 d5";

// E2: RC4-40 key 01 02 03 04 05 in EM = 00 02 a5*120 00 KEY, wrapped with E1.
inline constexpr char kE2Rc4SimpleBlob[] =
    "010200000168000000a4000079c09cb243a0ca6891aa9fd97944dcce9661955f"
    "090fac02c1abedb0b9fe6e4f2051556e99f8054a5467559a3d07edaf14a3d62e"
    "1a0ddf2c59c6700b077ae338bc319d93a358a11590c23749836be00ce55076a2"
    "3ed7ea8aa01a0073ea0133b5eff5e52cfae0f215f505c1bf75abad317ed55425"
    "e86160a10b58ea08fba29f80";

// E2: AES-256 key 00 01 .. 1f in EM = 00 02 a5*93 00 KEY, wrapped with E1.
inline constexpr char kE2AesSimpleBlob[] =
    "010200001066000000a40000d8f7795cb7fc17afc48f018b116a9e24ad4013f3"
    "8a35725a598cf1b5ae007accb2424ee2f9485718fa586029a7f4572188bb7ad3"
    "74db8217a07fe7332f4b810257602d593d930afdf2747c542585095ea23881c5"
    "52eabf05ff77bbcedcfe32a73ff052d540e912348149a5fcf0b5e647dd2abdce"
    "25430f26455c8ad8f8bb79b9";

}  // namespace qrv::test
