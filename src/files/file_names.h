// A file's name as the system holds it, bytes, and as the program carries it, a QString. A name is the
// bytes the user gave: most are UTF-8, but a file made under another encoding may hold any byte. Qt's own
// conversion turns such a byte into U+FFFD, and the file opened or created is then another one; here a
// byte that is no part of a UTF-8 character is carried as the lone surrogate U+DC80 + byte (which no UTF-8
// text holds), and comes back as that byte when the file is opened, so that every name goes through whole.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quorvex {

// The name of the bytes `byte` (an argument, a name read from the system): UTF-8 where they are, else each
// byte of a broken sequence as U+DC80 + byte.
QString nome_da_byte(QByteArrayView byte);

// The bytes of the name `nome`: the exact inverse of nome_da_byte; any other lone surrogate (which no
// argument gives) as U+FFFD in UTF-8.
QByteArray byte_del_nome(const QString& nome);

}  // namespace quorvex
