// Running batch files.
