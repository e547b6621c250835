# Zelmo MTS Converter script header.
# Imported by every script the converter writes. The encoder supplies the
# clip functions the scripts call itself, so nothing needs defining here.
