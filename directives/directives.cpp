// The batch directives.
