// The selection frame comes here.
