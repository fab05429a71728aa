# Writes a C++ source that defines SYMBOL as the text of INPUT.
#   cmake -DINPUT=file.dfm -DOUTPUT=file.cpp -DSYMBOL=TMyMemory::FormData -DHEADER=x.h -P EmbedText.cmake
file(READ "${INPUT}" text)
set(delim "embedded_text")
file(WRITE "${OUTPUT}" "#include \"${HEADER}\"\n\nconst char* const ${SYMBOL} = R\"${delim}(${text})${delim}\";\n")
