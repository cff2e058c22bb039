// Depends on no library at all and always returns one.
int plainValue()
{
    return 1;
}
