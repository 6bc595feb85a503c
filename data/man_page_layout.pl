#!/usr/bin/perl
# Finishes a manual page that help2man made from a program's --help, for what help2man cannot know:
#  - the "Exit status:" block that --help prints after the options becomes the EXIT STATUS section
#    (help2man makes it a subsection of OPTIONS);
#  - in EXAMPLES, a paragraph that ends with ':' is the caption of the command below it, and the command
#    keeps its lines, continuations indented, as in --help (help2man would fill them into paragraphs);
#  - characters beyond ASCII (the degree sign, the minus sign) become roff's \[uXXXX] escapes, so that the
#    page reads the same whatever input encoding the formatter assumes.
# Reads the page on standard input, writes it on standard output.
use strict;
use warnings;

binmode STDIN, ':encoding(UTF-8)';

my $examples = 0;       # inside the EXAMPLES section
my $command = 0;        # inside a command, whose last line ended with a backslash
my $after_caption = 0;  # the last text line was a caption's, ending with ':'
my $paragraph = 0;      # a paragraph macro came before this text line

while (my $line = <STDIN>) {
  $line =~ s/([^\x00-\x7f])/sprintf('\\[u%04X]', ord $1)/ge;
  if ($line =~ /^\.SS "Exit status:"$/) {
    print ".SH \"EXIT STATUS\"\n";
    next;
  }
  if ($line =~ /^\.SH /) {
    $examples = $line =~ /^\.SH EXAMPLES$/;
    ($after_caption, $paragraph) = (0, 0);
    print $line;
    next;
  }
  unless ($examples) {
    print $line;
    next;
  }
  if ($line =~ /^\.(IP|HP|PP|TP)$/) {
    $paragraph = 1;
    next;
  }
  if ($command) {
    print "\\ \\ $line";
  } elsif ($paragraph && $after_caption) {
    print ".RS 4\n.nf\n$line";
    $command = 1;
  } else {
    print ".PP\n" if $paragraph;
    print $line;
  }
  $paragraph = 0;
  if ($command && $line !~ /\\e$/) {
    print ".fi\n.RE\n";
    $command = 0;
  }
  $after_caption = !$command && $line =~ /:$/;
}
